/*
 * Tests the time helpers in the profile rules against a fixed instant, 12:00 UTC. They cover
 * reading stamps as whole seconds ahead of now, and bounding stamps that lie too far ahead to now
 * plus a limit. They also cover how a profile's activity and cooldown stamps get their limits, and
 * instant arithmetic that saturates at the representable extremes. The remaining checks are UTC
 * day numbers and the fixed lengths of the named activities.
 */
#include "companion/profile_rules.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

#include "models/time.hpp"
#include "support/fake_clock.hpp"

namespace {

using testing_support::FakeClock;

const models::Instant kNow = FakeClock::utc("2026-03-10T12:00:00");

TEST(SecondsUntil, WholeSecondsAheadOrZero) {
  struct Case {
    const char* text;
    int64_t want;
  };
  // Fractions are dropped: 0.999 s ahead is 0 and 90.6 s ahead is 90. Blank, unparsable, past or
  // leading-space text gives 0. Numeric offsets and Z are read as moments, and results go past 32
  // bits.
  const Case cases[] = {
      {"", 0},
      {"  ", 0},
      {"not a time", 0},
      {"2026-03-10T11:59:00+00:00", 0},
      {"2026-03-10T12:00:00+00:00", 0},
      {"2026-03-10T12:00:00.999+00:00", 0},
      {"2026-03-10T12:00:01+00:00", 1},
      {"2026-03-10T12:01:30.6+00:00", 90},
      {"2026-03-10T19:01:30+07:00", 90},  // seven hours east of UTC, same moment
      {"2026-03-10T12:01:30Z", 90},
      {" 2026-03-10T12:01:30+00:00", 0},          // parsed as given: leading space does not parse
      {"2206-03-10T12:00:00+00:00", 5680195200},  // 65743 days: beyond 32 bits
  };
  for (const auto& c : cases) EXPECT_EQ(companion::seconds_until(c.text, kNow), c.want) << c.text;
}

TEST(BoundFutureInstant, OnlyFarAheadValuesAreBounded) {
  struct Case {
    std::string text;
    int64_t max_ahead;
    std::string want;
  };
  // A stamp is rewritten only when it lies more than max_ahead ahead, even by a millisecond. It
  // then becomes now plus max_ahead in whole seconds, written in UTC: 19:03:21+07:00 is 201 s
  // ahead of a 200 s limit, so it becomes 12:03:20+00:00. Past, garbage and empty text are kept.
  const Case cases[] = {
      {"2026-03-10T12:01:00+00:00", 60, "2026-03-10T12:01:00+00:00"},
      {"2026-03-10T12:01:00.001+00:00", 60, "2026-03-10T12:01:00+00:00"},
      {"2027-01-01T00:00:00+00:00", 140, "2026-03-10T12:02:20+00:00"},
      {"2026-03-10T19:03:00+07:00", 200, "2026-03-10T19:03:00+07:00"},
      {"2026-03-10T19:03:21+07:00", 200, "2026-03-10T12:03:20+00:00"},
      {"1999-01-01T00:00:00+00:00", 60, "1999-01-01T00:00:00+00:00"},
      {"garbage", 60, "garbage"},
      {"", 60, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(companion::bound_future_instant(c.text, kNow, c.max_ahead), c.want) << c.text;
  }
}

TEST(BoundProfileInstants, UsesTheRunningActivitysLength) {
  struct Case {
    const char* activity;
    const char* want_until;
  };
  const std::string far = "2030-01-01T00:00:00+00:00";
  // activity_until is bounded by the length of the running activity (feeding 60 s, resting 140 s,
  // forced_sleep 200 s) and left alone for any other state.
  const Case cases[] = {
      {"feeding", "2026-03-10T12:01:00+00:00"},      {"resting", "2026-03-10T12:02:20+00:00"},
      {"forced_sleep", "2026-03-10T12:03:20+00:00"}, {"idle", "2030-01-01T00:00:00+00:00"},
      {"dancing", "2030-01-01T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    models::VoxaProfile p;
    p.activity_state = c.activity;
    p.activity_until = far;
    p.feed_cooldown_until = far;
    p.rest_cooldown_until = "2026-03-10T12:04:00+00:00";
    companion::bound_profile_instants(p, kNow);
    EXPECT_EQ(p.activity_until, c.want_until) << c.activity;
    // The feed cooldown is bounded at 140 s whatever the activity is.
    EXPECT_EQ(p.feed_cooldown_until, "2026-03-10T12:02:20+00:00");
    EXPECT_EQ(p.rest_cooldown_until, "2026-03-10T12:04:00+00:00");  // 240 s: within 260
  }
}

TEST(InstantArithmetic, ExtremesDoNotWrap) {
  using Dur = models::Instant::duration;
  const models::Instant lo{Dur(std::numeric_limits<Dur::rep>::min())};
  const models::Instant hi{Dur(std::numeric_limits<Dur::rep>::max())};
  // Adding past either end clamps to that end instead of wrapping.
  EXPECT_EQ(companion::plus_seconds(hi, 10), hi);
  EXPECT_EQ(companion::plus_seconds(lo, -10), lo);
  EXPECT_GT(companion::whole_seconds_between(lo, hi), 18'000'000'000LL);
  EXPECT_LT(companion::whole_seconds_between(hi, lo), -18'000'000'000LL);
  // The difference is truncated toward zero: 1999 ms is 1 s either way.
  EXPECT_EQ(companion::whole_seconds_between(kNow, kNow + std::chrono::milliseconds(1999)), 1);
  EXPECT_EQ(companion::whole_seconds_between(kNow, kNow - std::chrono::milliseconds(1999)), -1);
}

TEST(InstantArithmetic, UtcDayNumbers) {
  EXPECT_EQ(companion::utc_day_number(FakeClock::utc("1970-01-01T23:59:59")), 0);
  EXPECT_EQ(companion::utc_day_number(FakeClock::utc("1970-01-02T00:00:00")), 1);
  // The day number is floored, so the last second before the epoch is day -1.
  EXPECT_EQ(companion::utc_day_number(FakeClock::utc("1969-12-31T23:59:59")), -1);
}

TEST(ActivityLength, NamedActivitiesOnly) {
  EXPECT_EQ(companion::activity_length_seconds("feeding"), 60);
  EXPECT_EQ(companion::activity_length_seconds("resting"), 140);
  EXPECT_EQ(companion::activity_length_seconds("forced_sleep"), 200);
  // Names match exactly, so "Feeding" has no length, and idle is not a timed activity.
  EXPECT_EQ(companion::activity_length_seconds("Feeding"), std::nullopt);
  EXPECT_EQ(companion::activity_length_seconds("idle"), std::nullopt);
}

}  // namespace
