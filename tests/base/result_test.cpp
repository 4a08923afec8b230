/*
 * Tests Result and Status with the TRY macro, which yields the value on success and returns the
 * error early from the calling function. The helpers chain TRY through two levels to show that the
 * first failure's text and kind are what the caller finally sees.
 */
#include "base/result.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using base::ErrorKind;
using base::Result;
using base::Status;

Result<int> half(int x) {
  // Called with 6, quarter gets 3 from the first half and fails here on the second call.
  if (x % 2 != 0) return base::fail(ErrorKind::invalid, "odd");
  return x / 2;
}

Result<int> quarter(int x) {
  int h = TRY(half(x));
  return TRY(half(h));
}

Status check_positive(int x) {
  if (x <= 0) return base::fail(ErrorKind::not_found, "not positive");
  // An empty brace list is the success Status.
  return {};
}

Result<std::unique_ptr<int>> boxed(int x) {
  // TRY on a Status yields no value and returns only on failure.
  TRY(check_positive(x));
  return std::make_unique<int>(x);
}

TEST(Result, TryForwardsTheFirstErrorWithItsKindAndYieldsValues) {
  EXPECT_EQ(*quarter(8), 2);
  auto odd = quarter(6);
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error(), "odd");
  EXPECT_EQ(odd.error().kind, ErrorKind::invalid);

  auto none = boxed(0);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, ErrorKind::not_found);
  // Move-only values pass through TRY.
  EXPECT_EQ(**boxed(3), 3);
}

TEST(Result, BareTextIsAnInternalErrorAndFailAsKeepsTheCause) {
  // fail with text alone gives ErrorKind::internal.
  Result<int> r = base::fail("plain");
  EXPECT_EQ(r.error().kind, ErrorKind::internal);
  // fail_as replaces the text and keeps the given error's kind.
  auto again = base::fail_as(base::Error(ErrorKind::io, "disk"), "could not save");
  EXPECT_EQ(again.error().kind, ErrorKind::io);
  EXPECT_EQ(again.error().text, "could not save");
}

}  // namespace
