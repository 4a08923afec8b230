/*
 * Drives plan_heap_tuning through both starts. Given the current tunables (null when unset) and no
 * marker, it plans a restart that appends the huge-page setting and records the user's value as
 * "unset" or "set:<value>". Given that marker, it plans to restore exactly the recorded value, and
 * a user's own hugetlb setting yields no step.
 */
#include "desktop/heap_tuning.hpp"

#include <gtest/gtest.h>

namespace {

using desktop::HeapTuning;
using desktop::plan_heap_tuning;

TEST(HeapTuning, AFirstStartRestartsWithTheHugePageHeapAndKeepsTheUsersValueToRestore) {
  struct Case {
    const char* tunables;
    std::string expected_tunables;
    std::string expected_given;
  };
  // An empty value is recorded as "set:", not "unset", so the restart can put back an empty
  // variable instead of removing it.
  const Case cases[] = {
      {nullptr, "glibc.malloc.hugetlb=1", "unset"},
      {"", "glibc.malloc.hugetlb=1", "set:"},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", "set:glibc.malloc.arena_max=2"},
  };
  for (const auto& c : cases) {
    const HeapTuning plan = plan_heap_tuning(c.tunables, nullptr);
    SCOPED_TRACE(c.tunables ? c.tunables : "(unset)");
    EXPECT_EQ(plan.step, HeapTuning::Step::restart);
    ASSERT_TRUE(plan.tunables);
    EXPECT_EQ(*plan.tunables, c.expected_tunables);
    EXPECT_EQ(plan.given, c.expected_given);
  }
}

TEST(HeapTuning, TheRestartedProgramPutsBackExactlyWhatTheUserHad) {
  const HeapTuning unset = plan_heap_tuning("glibc.malloc.hugetlb=1", "unset");
  EXPECT_EQ(unset.step, HeapTuning::Step::restore);
  // The "unset" marker gives no tunables, meaning the variable is to be removed rather than
  // emptied.
  EXPECT_FALSE(unset.tunables);

  const HeapTuning empty = plan_heap_tuning("glibc.malloc.hugetlb=1", "set:");
  ASSERT_TRUE(empty.tunables);
  EXPECT_EQ(*empty.tunables, "");

  const HeapTuning own =
      plan_heap_tuning("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", "set:glibc.malloc.arena_max=2");
  ASSERT_TRUE(own.tunables);
  EXPECT_EQ(*own.tunables, "glibc.malloc.arena_max=2");

  // A marker never leads to another restart, whatever the tunables say.
  EXPECT_EQ(plan_heap_tuning(nullptr, "unset").step, HeapTuning::Step::restore);
}

TEST(HeapTuning, AUserWhoSetTheHugePageHeapThemselvesIsLeftAlone) {
  for (const char* own : {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=2", "a=1:glibc.malloc.hugetlb=1"})
    EXPECT_EQ(plan_heap_tuning(own, nullptr).step, HeapTuning::Step::none) << own;
}

}  // namespace
