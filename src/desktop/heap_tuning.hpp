#pragma once

// glibc reads its tunables once, when a program starts, and asking its heap
// for huge pages (glibc.malloc.hugetlb=1) is one of them. A backup moves tens
// of MiB through fresh memory on the command thread, and every first touch of
// a 4 KiB page is a fault that costs microseconds on a virtual machine: with
// the tunable a 100,000-message import takes about a fifth less. So the app
// starts itself once more with the tunable set, and the restarted program puts
// the user's own value back at once, so nothing it starts inherits ours.

#include <optional>
#include <string>

namespace desktop {

struct HeapTuning {
  enum class Step {
    none,     // the user set the tunable themselves
    restart,  // start once more with `tunables` and `given`
    restore,  // the restarted program: put `tunables` back (none: unset it)
  };
  Step step = Step::none;
  std::optional<std::string> tunables;  // GLIBC_TUNABLES to set; none: unset it
  std::string given;                    // the user's value, kept for the restart to restore
};

// The marker a restart carries: "unset", or "set:" and the user's value.
inline constexpr const char* kGivenTunables = "TAVIZO_GIVEN_TUNABLES";

// What this start does, from GLIBC_TUNABLES and the marker (null when absent).
HeapTuning plan_heap_tuning(const char* tunables, const char* given);

// Carries out the plan for this process: may start the program anew (and not
// return); where that fails, the app runs on as it was started.
void tune_heap(char** argv);

}  // namespace desktop
