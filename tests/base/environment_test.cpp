/*
 * Tests the split between environment variables set for the program's own helpers and those the
 * user brought in. set_for_own_helpers sets and records a name only when it was not already set.
 * own_helper_variables lists the recorded names. environment_for_programs builds a null-terminated
 * "NAME=value" list without those names and keeps every other entry, including names that only
 * share a prefix.
 */
#include "base/environment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Entries are compared whole as "NAME=value"; the null terminator is skipped.
bool listed(const std::vector<char*>& env, const std::string& entry) {
  return std::any_of(env.begin(), env.end(), [&](const char* e) { return e && entry == e; });
}

TEST(Environment, OursReachOurHelpersButNoProgramTheUserStarts) {
  // Clears any leftover value so the first set succeeds.
  unsetenv("TAVIZO_TEST_OURS");
  setenv("TAVIZO_TEST_USERS", "theirs", 1);
  setenv("TAVIZO_TEST_OURSX", "a longer name", 1);  // shares our name's start

  EXPECT_TRUE(base::set_for_own_helpers("TAVIZO_TEST_OURS", "1"));
  EXPECT_FALSE(base::set_for_own_helpers("TAVIZO_TEST_USERS", "1"));
  EXPECT_STREQ(std::getenv("TAVIZO_TEST_OURS"), "1");
  EXPECT_STREQ(std::getenv("TAVIZO_TEST_USERS"), "theirs");

  const auto own = base::own_helper_variables();
  EXPECT_NE(std::find(own.begin(), own.end(), "TAVIZO_TEST_OURS"), own.end());
  EXPECT_EQ(std::find(own.begin(), own.end(), "TAVIZO_TEST_USERS"), own.end());

  const auto env = base::environment_for_programs();
  ASSERT_FALSE(env.empty());
  // The list ends with a null pointer, the form exec-style calls need.
  EXPECT_EQ(env.back(), nullptr);
  EXPECT_FALSE(listed(env, "TAVIZO_TEST_OURS=1"));
  EXPECT_TRUE(listed(env, "TAVIZO_TEST_USERS=theirs"));
  EXPECT_TRUE(listed(env, "TAVIZO_TEST_OURSX=a longer name"));

  unsetenv("TAVIZO_TEST_OURS");
  unsetenv("TAVIZO_TEST_USERS");
  unsetenv("TAVIZO_TEST_OURSX");
}

}  // namespace
