/*
 * Tests refresh_profile, which loads the stored profile, applies the time passed on the fake
 * clock, stores the result and returns it. Each test seeds columns through the fixture's set
 * helpers, moves the clock, refreshes, and compares fields and the stored row. The cases cover
 * idle decay of hunger, energy, experience and bond; how activities end and what they give; active
 * days; sessions; age stages and milestones; caps on far-off ends; and the returned load error.
 * The last test calls start_forced_sleep directly on a profile held in memory.
 */
#include "companion/refresh.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refresh_fixture.hpp"

namespace {

using life_testing::ProfileFixture;

// Adds one helper to the stored-profile fixture, so each test reads as seed, move clock, refresh,
// compare.
class Refresh : public ProfileFixture {
 protected:
  // Runs refresh_profile with the fixture's fake clock. An error becomes a test failure and a
  // default profile is returned, so the checks that follow fail instead of reading a missing
  // value.
  models::VoxaProfile refresh() {
    auto p = companion::refresh_profile(conn(), clock);
    EXPECT_TRUE(p) << p.error();
    return p.value_or(models::VoxaProfile{});
  }
};

// Every case starts with all clocks at now and refreshes after c.away. In the 2000 s case only one
// 1800 s hunger step has passed, so the energy clock (2400 s steps) and the level clock stay where
// they were.
TEST_F(Refresh, WorkedExamplesOfIdleDecay) {
  struct Case {
    const char* name;
    int64_t away;
    uint32_t hunger, energy, level, xp, bond;
    uint32_t want_hunger, want_energy, want_level, want_xp, want_bond;
    int64_t hunger_clock, energy_clock, level_clock;  // moved from the old last_seen_at
    const char* want_activity;
  };
  // In the 3 hours case hunger takes six 1800 s steps and energy takes four 2400 s steps, which
  // moves its clock 9600 s. Each stat drops one point more than its step count. That extra point
  // is the absence cost also seen after 7200 s away in AbsencePenaltyCanStartForcedSleep.
  const Case cases[] = {
      {"2000 s", 2000, 85, 90, 3, 50, 60, 84, 90, 3, 50, 60, 1800, 0, 0, "idle"},
      {"3 hours", 3 * 3600, 85, 90, 3, 50, 60, 78, 85, 3, 49, 59, 10800, 9600, 10800, "idle"},
      {"48 hours", 48 * 3600, 85, 90, 3, 50, 60, 25, 35, 2, 126, 12, 72000, 84000, 172800, "idle"},
      {"6 hours starving", 6 * 3600, 10, 9, 2, 10, 50, 0, 0, 1, 115, 44, 21600, 21600, 21600, "forced_sleep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock is reset for each case because the case before it advanced it.
    clock.set_utc("2026-03-10T12:00:00");
    const auto t0 = clock.now();
    // All clocks start at now, so every decay clock measures exactly c.away.
    set_all_clocks(0);
    set("activity_state = 'idle', activity_until = '', hunger = " + std::to_string(c.hunger) +
        ", energy = " + std::to_string(c.energy) + ", level = " + std::to_string(c.level) +
        ", level_xp = " + std::to_string(c.xp) + ", bond_level = " + std::to_string(c.bond));
    advance(c.away);
    const auto p = refresh();
    EXPECT_EQ(p.hunger, c.want_hunger);
    EXPECT_EQ(p.energy, c.want_energy);
    EXPECT_EQ(p.level, c.want_level);
    EXPECT_EQ(p.level_xp, c.want_xp);
    // The requirement is 120 at level 1 and 28 more per level. In the 48 hours case, level 3 with
    // 50 xp falls to level 2, whose requirement is 148, and ends at 126: a loss of 72, part of it
    // taken from the level below.
    EXPECT_EQ(p.level_xp_required, 120 + 28 * (c.want_level - 1));
    EXPECT_EQ(p.bond_level, c.want_bond);
    EXPECT_EQ(p.last_hunger_at, models::format_iso(t0 + std::chrono::seconds(c.hunger_clock)));
    EXPECT_EQ(p.last_energy_at, models::format_iso(t0 + std::chrono::seconds(c.energy_clock)));
    EXPECT_EQ(p.last_level_decay_at, models::format_iso(t0 + std::chrono::seconds(c.level_clock)));
    EXPECT_EQ(p.activity_state, c.want_activity);
    // last_seen_at always moves to the refresh time, and the next check shows the same profile was
    // written back.
    EXPECT_EQ(p.last_seen_at, at(0));
    EXPECT_EQ(stored(), p);
  }
}

// Energy reaching zero starts a forced sleep that lasts 200 s and sets the mood to sleepy.
TEST_F(Refresh, StarvingCompanionFallsAsleep) {
  set_all_clocks(0);
  set("hunger = 10, energy = 9, level = 2, level_xp = 10, bond_level = 50");
  advance(6 * 3600);
  const auto p = refresh();
  EXPECT_EQ(p.activity_state, "forced_sleep");
  EXPECT_EQ(p.activity_until, at(200));
  EXPECT_EQ(p.mood, "sleepy");
}

// A refresh one second after another changes nothing except last_seen_at, because no clock has
// reached its next step.
TEST_F(Refresh, OneSecondLaterOnlyLastSeenMoves) {
  const auto first = refresh();
  advance(1);
  auto second = refresh();
  EXPECT_EQ(second.last_seen_at, at(0));
  second.last_seen_at = first.last_seen_at;
  EXPECT_EQ(second, first);
}

// Active days rise by one when now and last_seen_at fall on different UTC calendar days, whichever
// of the two is later. An offset is converted to UTC first, and an unparsable last_seen_at counts
// as now.
TEST_F(Refresh, ActiveDaysCountCalendarDaysInUtc) {
  struct Case {
    const char* now;
    std::string last_seen;
    uint32_t want;
  };
  const Case cases[] = {
      {"2026-03-11T00:00:30", "2026-03-10T23:59:30+00:00", 2},  // one minute, next UTC day
      {"2026-03-10T23:00:00", "2026-03-10T00:00:00+00:00", 1},  // same day
      {"2026-03-10T12:00:00", "2026-03-12T08:00:00+00:00", 2},  // a later day counts too
      {"2026-03-10T12:00:00", "not a time", 1},                 // unparsable: seen is now
      {"2026-03-10T20:00:00", "2026-03-11T01:00:00+07:00", 1},  // same UTC day via offset
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    set("active_days = 1, last_seen_at = '" + c.last_seen + "'");
    clock.set_utc(c.now);
    EXPECT_EQ(refresh().active_days, c.want);
  }
}

// Being away 1200 s or more restarts the session at now, while 1199 s keeps it. A stored start
// that lies in the future is replaced even with no time away.
TEST_F(Refresh, SessionRestartsAfterTwentyMinutesAway) {
  struct Case {
    int64_t away;
    int64_t session_offset;  // stored start relative to now before the refresh
    bool restarts;
  };
  const Case cases[] = {{1200, -5000, true}, {1199, -5000, false}, {0, 300, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.away);
    clock.set_utc("2026-03-10T12:00:00");
    const std::string session = at(c.session_offset);
    set_all_clocks(-c.away);
    set("active_session_started_at = '" + session + "'");
    const auto p = refresh();
    EXPECT_EQ(p.active_session_started_at, c.restarts ? at(0) : session);
  }
}

// The feeding ended 600 s ago, so its effects apply as of that end: hunger +42, energy +20, bond
// +1 and xp +3. The feed cooldown runs 140 s from the end, and the decay clocks restart there; the
// 600 s since then is too short for any decay step.
TEST_F(Refresh, FeedingThatEndedWhileNobodyLooked) {
  set_all_clocks(-660);
  set("activity_state = 'feeding', activity_until = '" + at(-600) +
      "', hunger = 30, energy = 50, bond_level = 40, level = 1, level_xp = 0");
  const auto p = refresh();
  EXPECT_EQ(p.hunger, 72u);
  EXPECT_EQ(p.energy, 70u);
  EXPECT_EQ(p.bond_level, 41u);
  EXPECT_EQ(p.level_xp, 3u);
  EXPECT_EQ(p.activity_state, "idle");
  EXPECT_EQ(p.activity_until, "");
  EXPECT_EQ(p.feed_cooldown_until, at(-600 + 140));
  EXPECT_EQ(p.last_hunger_at, at(-600));
  EXPECT_EQ(p.last_energy_at, at(-600));
  EXPECT_EQ(p.last_level_decay_at, at(-600));
  EXPECT_EQ(p.mood, "idle");
  EXPECT_FALSE(p.wake_pending);
}

// Bond rises only when the stat being met was at or below a threshold before: hunger 70 for
// feeding, energy 75 for resting. Both activities add 3 xp, stats stay within 0 to 100, resting
// costs 6 hunger, and only the matching cooldown is set.
TEST_F(Refresh, EndOfActivityBondThresholds) {
  struct Case {
    const char* activity;
    uint32_t hunger, energy;
    uint32_t want_hunger, want_energy, want_bond;
    const char* cooldown_column;
    int64_t cooldown;
  };
  const Case cases[] = {
      {"feeding", 71, 50, 100, 70, 40, "feed", 140},
      {"feeding", 70, 90, 100, 100, 41, "feed", 140},
      {"resting", 50, 76, 44, 100, 40, "rest", 260},
      {"resting", 3, 75, 0, 100, 41, "rest", 260},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.activity) + " " + std::to_string(c.hunger) + "/" + std::to_string(c.energy));
    // The activity ends exactly now, so clocks 10 s back cause no decay and the cooldowns count
    // from now.
    set_all_clocks(-10);
    set(std::string("activity_state = '") + c.activity + "', activity_until = '" + at(0) +
        "', feed_cooldown_until = '', rest_cooldown_until = '', bond_level = 40, level = 1, "
        "level_xp = 0, hunger = " +
        std::to_string(c.hunger) + ", energy = " + std::to_string(c.energy));
    const auto p = refresh();
    EXPECT_EQ(p.hunger, c.want_hunger);
    EXPECT_EQ(p.energy, c.want_energy);
    EXPECT_EQ(p.bond_level, c.want_bond);
    EXPECT_EQ(p.level_xp, 3u);
    const std::string& cooldown =
        std::string(c.cooldown_column) == "feed" ? p.feed_cooldown_until : p.rest_cooldown_until;
    const std::string& other = std::string(c.cooldown_column) == "feed" ? p.rest_cooldown_until : p.feed_cooldown_until;
    EXPECT_EQ(cooldown, at(c.cooldown));
    EXPECT_EQ(other, "");
  }
}

// Waking from forced sleep raises energy to 55, costs 8 hunger and 8 xp (nothing is taken at level
// 1 with 0 xp), sets wake_pending and the sad mood, and sets no feed cooldown.
TEST_F(Refresh, ForcedSleepEndingNow) {
  set_all_clocks(-200);
  set("activity_state = 'forced_sleep', activity_until = '" + at(0) +
      "', energy = 0, hunger = 20, level = 1, level_xp = 0, bond_level = 10");
  const auto p = refresh();
  EXPECT_EQ(p.energy, 55u);
  EXPECT_EQ(p.hunger, 12u);
  EXPECT_EQ(p.level, 1u);
  EXPECT_EQ(p.level_xp, 0u);
  EXPECT_TRUE(p.wake_pending);
  EXPECT_EQ(p.mood, "sad");
  EXPECT_EQ(p.activity_state, "idle");
  EXPECT_EQ(p.feed_cooldown_until, "");
}

// The 8 xp loss is more than the 5 xp held, so the level drops and the remainder comes out of
// level 1's requirement: 120 + 5 - 8 = 117.
TEST_F(Refresh, ForcedSleepLossBorrowsFromTheLevelBelow) {
  set_all_clocks(-200);
  set("activity_state = 'forced_sleep', activity_until = '" + at(-1) + "', energy = 70, level = 2, level_xp = 5");
  const auto p = refresh();
  EXPECT_EQ(p.level, 1u);
  EXPECT_EQ(p.level_xp, 117u);
  EXPECT_EQ(p.energy, 70u);  // only raised when below 55
}

// An activity end that is empty or cannot be parsed counts as already reached, so effects and
// cooldowns are taken from now. Feeding takes hunger from 40 to 82, and resting takes energy from
// 10 to 62.
TEST_F(Refresh, UnparsableActivityEndEndsAtOnce) {
  set_all_clocks(0);
  set("activity_state = 'feeding', activity_until = 'soon', hunger = 40");
  auto p = refresh();
  EXPECT_EQ(p.activity_state, "idle");
  EXPECT_EQ(p.feed_cooldown_until, at(140));
  EXPECT_EQ(p.hunger, 82u);

  set("activity_state = 'resting', activity_until = '', energy = 10");
  p = refresh();
  EXPECT_EQ(p.activity_state, "idle");
  EXPECT_EQ(p.rest_cooldown_until, at(260));
  EXPECT_EQ(p.energy, 62u);
}

// While an activity runs, the decay clocks jump to now with no loss, so ten hours away cost
// nothing. Resting gives the sleepy mood.
TEST_F(Refresh, RunningActivityHoldsTheClocks) {
  set_all_clocks(-36000);
  set("activity_state = 'resting', activity_until = '" + at(100) + "', hunger = 50, energy = 40");
  const auto p = refresh();
  EXPECT_EQ(p.hunger, 50u);
  EXPECT_EQ(p.energy, 40u);
  EXPECT_EQ(p.last_hunger_at, at(0));
  EXPECT_EQ(p.last_energy_at, at(0));
  EXPECT_EQ(p.last_level_decay_at, at(0));
  EXPECT_EQ(p.activity_state, "resting");
  EXPECT_EQ(p.activity_until, at(100));
  EXPECT_EQ(p.mood, "sleepy");
}

// An activity other than feeding, resting or forced_sleep lasts until its end, then returns to
// idle with no change to stats or xp.
TEST_F(Refresh, UnknownActivityRunsUntilItsEndWithoutEffects) {
  set_all_clocks(-10);
  set("activity_state = 'dancing', activity_until = '" + at(30) + "', hunger = 50");
  auto p = refresh();
  EXPECT_EQ(p.activity_state, "dancing");
  EXPECT_EQ(p.mood, "idle");  // the activity is not one of the named three
  advance(31);
  p = refresh();
  EXPECT_EQ(p.activity_state, "idle");
  EXPECT_EQ(p.hunger, 50u);
  EXPECT_EQ(p.level_xp, 0u);
}

// Experience drops once per 7200 s of the level clock and bond once per 10800 s. The clock moves
// only to the last of those points, so 7199 s leaves it in place and 10799 s moves it 7200 s.
TEST_F(Refresh, LevelClockStepsForExperienceAndBond) {
  struct Case {
    int64_t span;
    uint32_t want_xp, want_bond;
    int64_t clock_moved;
  };
  const Case cases[] = {{7199, 50, 60, 0}, {10799, 49, 60, 7200}, {10800, 49, 59, 10800}, {14400, 48, 59, 14400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.span);
    set_all_clocks(0);
    set("level = 3, level_xp = 50, bond_level = 60, hunger = 80, energy = 80, last_level_decay_at = '" + at(-c.span) +
        "'");
    const auto p = refresh();
    EXPECT_EQ(p.level_xp, c.want_xp);
    EXPECT_EQ(p.bond_level, c.want_bond);
    EXPECT_EQ(p.last_level_decay_at, at(-c.span + c.clock_moved));
  }
}

// Two hours away costs one energy and one hunger. When this drops energy to zero, forced sleep
// starts as well.
TEST_F(Refresh, AbsencePenaltyCanStartForcedSleep) {
  set_all_clocks(0);
  set("last_seen_at = '" + at(-7200) + "', energy = 1, hunger = 50");
  const auto p = refresh();
  EXPECT_EQ(p.energy, 0u);
  EXPECT_EQ(p.hunger, 49u);
  EXPECT_EQ(p.activity_state, "forced_sleep");
  EXPECT_EQ(p.mood, "sleepy");
}

// A single refresh takes at most 40 hunger steps of 1800 s. The clock therefore moves 72000 s
// forward from its old value instead of jumping to now.
TEST_F(Refresh, HungerClockFromLongAgoTakesFortySteps) {
  set_all_clocks(0);
  set("last_hunger_at = '1889-01-01T00:00:00+00:00', hunger = 85");
  const auto p = refresh();
  EXPECT_EQ(p.hunger, 45u);
  EXPECT_EQ(p.last_hunger_at, "1889-01-01T20:00:00+00:00");
}

// Decay clocks that are unreadable or empty count from last_seen_at, 3600 s back. Hunger takes two
// 1800 s steps up to now, while energy takes one 2400 s step, which leaves its clock 1200 s
// behind.
TEST_F(Refresh, UnparsableClocksCountFromLastSeen) {
  set_all_clocks(0);
  set("last_seen_at = '" + at(-3600) + "', last_hunger_at = 'x', last_energy_at = '', hunger = 50, energy = 50");
  const auto p = refresh();
  EXPECT_EQ(p.hunger, 48u);
  EXPECT_EQ(p.energy, 49u);
  EXPECT_EQ(p.last_hunger_at, at(0));
  EXPECT_EQ(p.last_energy_at, at(-1200));
}

// days_alive is whole days since created_at plus one. The stage changes after days 1, 7, 30 and
// 100, and each alive_Nd milestone is appended once days_alive reaches N.
TEST_F(Refresh, AgeStagesAndMilestones) {
  struct Case {
    int days_back;
    uint32_t days_alive;
    const char* stage;
    std::vector<std::string> milestones;
  };
  const Case cases[] = {
      {0, 1, "newborn", {"alive_1d"}},
      {1, 2, "infant", {"alive_1d"}},
      {6, 7, "infant", {"alive_1d", "alive_7d"}},
      {7, 8, "growing", {"alive_1d", "alive_7d"}},
      {29, 30, "growing", {"alive_1d", "alive_7d", "alive_30d"}},
      {30, 31, "companion", {"alive_1d", "alive_7d", "alive_30d"}},
      {100, 101, "legend", {"alive_1d", "alive_7d", "alive_30d", "alive_100d"}},
      {364, 365, "legend", {"alive_1d", "alive_7d", "alive_30d", "alive_100d", "alive_365d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days_back);
    set("milestone_data = '[]', created_at = '" + at(-86400LL * c.days_back) + "'");
    const auto p = refresh();
    EXPECT_EQ(p.days_alive, c.days_alive);
    EXPECT_EQ(p.growth_stage, c.stage);
    EXPECT_EQ(p.milestone_data, c.milestones);
  }
}

// Existing entries keep their order, including entries refresh never adds itself. Missing
// milestones are appended at the end, and a second refresh adds nothing.
TEST_F(Refresh, MilestonesKeepTheirPlacesAndNeverRepeat) {
  set("milestone_data = '[\"alive_7d\",\"celebrated_alive_7d\"]', created_at = '" + at(-6 * 86400) + "'");
  const auto p = refresh();
  EXPECT_EQ(p.milestone_data, (std::vector<std::string>{"alive_7d", "celebrated_alive_7d", "alive_1d"}));
  EXPECT_EQ(refresh().milestone_data, p.milestone_data);
}

// An unparsable created_at gives 1, whatever count was stored.
TEST_F(Refresh, DaysAliveFromAnUnparsableBirthIsOne) {
  set("created_at = 'long ago', days_alive = 40");
  EXPECT_EQ(refresh().days_alive, 1u);
}

// A clock that jumped back (or a crafted backup) must not keep the companion busy.
TEST_F(Refresh, FarFutureEndsAreBoundedAndStored) {
  struct Case {
    const char* activity;
    int64_t length;
  };
  // Each activity's length (60, 140 or 200 s) caps its stored end, and the cooldowns are capped at
  // 140 s for feeding and 260 s for resting. The capped values are written back, so the activity
  // ends after exactly its length.
  const Case cases[] = {{"feeding", 60}, {"resting", 140}, {"forced_sleep", 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.activity);
    clock.set_utc("2026-03-10T12:00:00");
    set_all_clocks(0);
    set(std::string("activity_state = '") + c.activity + "', activity_until = '" + at(365 * 86400) +
        "', feed_cooldown_until = '" + at(86400) + "', rest_cooldown_until = '" + at(86400) + "'");
    auto p = refresh();
    EXPECT_EQ(p.activity_state, c.activity);
    EXPECT_EQ(p.activity_until, at(c.length));
    EXPECT_EQ(p.feed_cooldown_until, at(140));
    EXPECT_EQ(p.rest_cooldown_until, at(260));
    EXPECT_EQ(stored().activity_until, at(c.length));
    advance(c.length);
    p = refresh();
    EXPECT_EQ(p.activity_state, "idle");
  }
}

// Only ends beyond the activity's length are rewritten. Here 60.5 s is cut to 60 s, while a feed
// cooldown of exactly 140 s and a resting end 120 s ahead in another offset keep their text.
TEST_F(Refresh, EndsWithinTheirLengthAreKeptAsWritten) {
  set_all_clocks(0);
  const std::string until = "2026-03-10T12:01:00.5+00:00";  // 60.5 s ahead: bounded
  set("activity_state = 'feeding', activity_until = '" + until + "', feed_cooldown_until = '" + at(140) + "'");
  auto p = refresh();
  EXPECT_EQ(p.activity_until, at(60));
  EXPECT_EQ(p.feed_cooldown_until, at(140));
  set("activity_state = 'resting', activity_until = '2026-03-10T19:02:00+07:00'");  // 120 s ahead
  p = refresh();
  EXPECT_EQ(p.activity_until, "2026-03-10T19:02:00+07:00");
}

// With the profile row deleted, refresh returns the load error instead of a profile.
TEST_F(Refresh, StoreErrorsAreReturned) {
  ASSERT_TRUE(conn().exec("DELETE FROM voxa_profile"));
  EXPECT_FALSE(companion::refresh_profile(conn(), clock));
}

// Called on a profile held in memory, it changes only the activity, its end (now + 200 s) and the
// mood. The decay clocks are left as they were.
TEST(StartForcedSleep, SetsActivityEndAndMoodOnly) {
  models::VoxaProfile p;
  p.energy = 0;
  p.last_hunger_at = "kept";
  const auto now = testing_support::FakeClock::utc("2026-03-10T12:00:00");
  companion::start_forced_sleep(p, now);
  EXPECT_EQ(p.activity_state, "forced_sleep");
  EXPECT_EQ(p.activity_until, "2026-03-10T12:03:20+00:00");
  EXPECT_EQ(p.mood, "sleepy");
  EXPECT_EQ(p.last_hunger_at, "kept");
}

}  // namespace
