/*
 * Decides at start-up whether this process must run again with glibc's huge-page heap tunable, and
 * carries that out. plan_heap_tuning depends only on the two environment values; tune_heap just
 * acts on its plan. A first start with no hugetlb setting saves the user's GLIBC_TUNABLES in the
 * marker variable and re-executes itself. The restarted process finds the marker, removes it and
 * puts the user's own value back.
 */
#include "desktop/heap_tuning.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string_view>

namespace desktop {

namespace {

constexpr std::string_view kHugeHeap = "glibc.malloc.hugetlb=1";
constexpr std::string_view kUnset = "unset";
constexpr std::string_view kSet = "set:";

}  // namespace

HeapTuning plan_heap_tuning(const char* tunables, const char* given) {
  HeapTuning plan;
  if (given) {
    const std::string_view kept = given;
    plan.step = HeapTuning::Step::restore;
    // A marker without the prefix ("unset") leaves `tunables` empty, so the variable is removed.
    if (kept.starts_with(kSet)) plan.tunables = std::string(kept.substr(kSet.size()));
    return plan;
  }
  const std::string_view current = tunables ? tunables : "";
  // Any hugetlb setting the user chose, including one turning it off, is left alone and no restart
  // happens.
  if (current.find("glibc.malloc.hugetlb") != std::string_view::npos) return plan;
  plan.step = HeapTuning::Step::restart;
  plan.given = tunables ? std::string(kSet) + tunables : std::string(kUnset);
  // The tunable is appended after the user's own: unset gives "glibc.malloc.hugetlb=1", and "a=1"
  // gives "a=1:glibc.malloc.hugetlb=1".
  plan.tunables = current.empty() ? std::string(kHugeHeap) : std::string(current) + ":" + std::string(kHugeHeap);
  return plan;
}

void tune_heap(char** argv) {
  const HeapTuning plan = plan_heap_tuning(std::getenv("GLIBC_TUNABLES"), std::getenv(kGivenTunables));
  auto put_back = [](const std::optional<std::string>& value) {
    if (value)
      setenv("GLIBC_TUNABLES", value->c_str(), 1);
    else
      unsetenv("GLIBC_TUNABLES");
  };
  switch (plan.step) {
    case HeapTuning::Step::none:
      return;
    case HeapTuning::Step::restore:
      unsetenv(kGivenTunables);
      put_back(plan.tunables);
      return;
    case HeapTuning::Step::restart: {
      const char* before = std::getenv("GLIBC_TUNABLES");
      const std::optional<std::string> original = before ? std::optional<std::string>(before) : std::nullopt;
      setenv(kGivenTunables, plan.given.c_str(), 1);
      setenv("GLIBC_TUNABLES", plan.tunables->c_str(), 1);
      // The program's own file, not /proc/self/exe, so the process keeps its
      // name (ps, pkill); a program replaced on disk meanwhile is not found.
      std::error_code ec;
      const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
      // execv returns only on failure; on success the new image reads the changed environment when
      // it starts.
      if (!ec) execv(self.c_str(), argv);
      // Not restarted: run on with the environment as it was.
      unsetenv(kGivenTunables);
      put_back(original);
      return;
    }
  }
}

}  // namespace desktop
