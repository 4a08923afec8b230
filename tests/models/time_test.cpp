#include "models/time.hpp"

#include <gtest/gtest.h>

#include "models/level.hpp"
#include "support/fake_clock.hpp"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using testing_support::FakeClock;

TEST(NowIso, UtcWithOffsetAndFewestFractionDigits) {
  const auto base = FakeClock::utc("2026-03-04T05:06:07");
  struct Case {
    nanoseconds extra;
    const char* text;
  } cases[] = {
      {nanoseconds(0), "2026-03-04T05:06:07+00:00"},
      {milliseconds(120), "2026-03-04T05:06:07.120+00:00"},
      {microseconds(123456), "2026-03-04T05:06:07.123456+00:00"},
      {microseconds(1), "2026-03-04T05:06:07.000001+00:00"},
      {nanoseconds(5), "2026-03-04T05:06:07.000000005+00:00"},
      {nanoseconds(123456789), "2026-03-04T05:06:07.123456789+00:00"},
  };
  for (const auto& c : cases) {
    FakeClock clock(base + c.extra);
    EXPECT_EQ(models::now_iso(clock), c.text);
  }
  EXPECT_EQ(models::format_iso(FakeClock::from_unix(0)), "1970-01-01T00:00:00+00:00");
  EXPECT_EQ(models::format_iso(FakeClock::from_unix(-1)), "1969-12-31T23:59:59+00:00");
  EXPECT_EQ(models::format_iso(FakeClock::utc("2024-02-29T23:59:59")), "2024-02-29T23:59:59+00:00");
}

TEST(NowIso, ReadsBackToTheSameInstant) {
  for (long long s : {0LL, 951782400LL, 1767225600LL, 4102444799LL, -86400LL}) {
    const auto at = FakeClock::from_unix(s) + nanoseconds(987654321);
    const auto back = models::parse_rfc3339(models::format_iso(at));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, at);
  }
}

TEST(Rfc3339, AcceptsAnyOffsetAndRefusesMalformedText) {
  const auto utc = models::parse_rfc3339("2026-01-01T07:00:00+00:00");
  ASSERT_TRUE(utc);
  EXPECT_EQ(models::parse_rfc3339("2026-01-01T14:00:00+07:00"), utc);
  EXPECT_EQ(models::parse_rfc3339("2025-12-31T21:30:00-09:30"), utc);
  EXPECT_EQ(models::parse_rfc3339("2026-01-01t07:00:00z"), utc);
  EXPECT_EQ(models::parse_rfc3339("2026-01-01T07:00:00.5Z"), *utc + milliseconds(500));
  EXPECT_EQ(models::parse_rfc3339("2026-01-01T07:00:00.1234567891Z"), *utc + nanoseconds(123456789));

  for (const char* bad :
       {"", " 2026-01-01T07:00:00Z", "2026-01-01T07:00:00Z ", "2026-01-01", "2026-01-01T07:00:00",
        "2026-01-01 07:00:00Z", "2026-13-01T00:00:00Z", "2026-02-29T00:00:00Z", "2026-01-01T24:00:00Z",
        "2026-01-01T07:60:00Z", "2026-01-01T07:00:00.Z", "2026-01-01T07:00:00+0700", "2026-01-01T07:00:00+24:00",
        "26-01-01T07:00:00Z", "not a date", "2026-01-01T07:00:00\xff"}) {
    EXPECT_FALSE(models::parse_rfc3339(bad)) << bad;
  }
  EXPECT_TRUE(models::parse_rfc3339("2024-02-29T00:00:00Z"));
  EXPECT_TRUE(models::parse_rfc3339("2016-12-31T23:59:60Z"));  // leap second
}

TEST(Rfc3339, FarInstantsParseAsUnixTimeEvenOutsideInstantRange) {
  const auto far = models::parse_rfc3339_unix("9999-12-31T23:59:59+00:00");
  ASSERT_TRUE(far);
  EXPECT_EQ(far->seconds, 253402300799LL);
  EXPECT_FALSE(models::parse_rfc3339("9999-12-31T23:59:59+00:00"));
  const auto early = models::parse_rfc3339_unix("0001-01-01T00:00:00Z");
  ASSERT_TRUE(early);
  EXPECT_EQ(early->seconds, -62135596800LL);
}

TEST(DaysSince, CountsUtcCalendarDaysPlusOne) {
  FakeClock clock(FakeClock::utc("2026-05-10T00:30:00"));
  EXPECT_EQ(models::days_since("2026-05-10T00:00:01+00:00", clock), 1u);
  EXPECT_EQ(models::days_since("2026-05-09T23:59:00+00:00", clock), 2u);
  EXPECT_EQ(models::days_since("2026-05-11T08:00:00+00:00", clock), 1u);  // later day
  EXPECT_EQ(models::days_since("2026-05-10T06:00:00+07:00", clock), 2u);  // 23:00 UTC the day before
  EXPECT_EQ(models::days_since("garbage", clock), 1u);
  EXPECT_EQ(models::days_since("", clock), 1u);
  EXPECT_EQ(models::days_since("2026-04-11T12:00:00+00:00", clock), 30u);
  EXPECT_EQ(models::days_since("1000-01-01T00:00:00+00:00", clock), 374869u);
}

TEST(LevelRule, NeedGrowsBy28AndSaturates) {
  EXPECT_EQ(models::level_xp_required(0), 120u);
  EXPECT_EQ(models::level_xp_required(1), 120u);
  EXPECT_EQ(models::level_xp_required(2), 148u);
  EXPECT_EQ(models::level_xp_required(5), 232u);
  EXPECT_EQ(models::level_xp_required(10), 372u);
  EXPECT_EQ(models::level_xp_required(100), 2892u);
  // 120 + 28 x (L - 1) first exceeds 2^32 - 1 between these two levels.
  const uint32_t last_exact = (4294967295u - 120u) / 28u + 1u;
  EXPECT_EQ(models::level_xp_required(last_exact), 120u + 28u * (last_exact - 1u));
  EXPECT_EQ(models::level_xp_required(last_exact + 1), 4294967295u);
  EXPECT_EQ(models::level_xp_required(4294967295u), 4294967295u);
}

}  // namespace
