/*
 * Tests apply_pet_action, which refreshes the profile and then decides whether a feed, rest or
 * play starts, is refused or does nothing, returning an outcome code, a seconds value and the
 * profile. Feed and rest start a timed activity and are held back by cooldowns, while play changes
 * the profile at once and is limited to two per hourly window kept in action_rate_limits. The
 * fixture helpers read and write that window row directly, so tests can arrange and inspect the
 * limit. Many checks compare the outcome's profile with the stored one, so refusals are seen to
 * persist the refresh too.
 */
#include "companion/pet_actions.hpp"

#include <gtest/gtest.h>

#include <string>

#include "refresh_fixture.hpp"

namespace {

using life_testing::ProfileFixture;

class PetActions : public ProfileFixture {
 protected:
  // On failure an empty outcome comes back, so the expectations below report the mismatch.
  companion::PetActionOutcome act(std::string_view action) {
    auto out = companion::apply_pet_action(conn(), clock, action);
    EXPECT_TRUE(out) << out.error();
    return out.value_or(companion::PetActionOutcome{});
  }
  void set_play_window(const std::string& start, int count) {
    // INSERT OR REPLACE leaves one row for play whether or not a row already exists.
    auto ok = conn().execute(
        "INSERT OR REPLACE INTO action_rate_limits (action, window_started_at, window_count) "
        "VALUES ('play', ?1, ?2)",
        start, count);
    ASSERT_TRUE(ok) << ok.error();
  }
  std::string window_start() {
    return column_text("SELECT window_started_at FROM action_rate_limits WHERE action = 'play'");
  }
  int64_t window_count() { return count_rows("SELECT window_count FROM action_rate_limits WHERE action = 'play'"); }
};

TEST_F(PetActions, FeedAndRestThresholds) {
  struct Case {
    const char* action;
    uint32_t energy, hunger;
    const char* code;
    uint32_t seconds;
  };
  // Feed is refused at energy 96 with hunger 82 but starts at 95/100 and at 100/81, for 60 s. Rest
  // is refused at energy 94 and starts at 93, for 140 s.
  const Case cases[] = {
      {"feed", 96, 82, "reject_not_hungry", 0}, {"feed", 95, 100, "started_feed", 60},
      {"feed", 100, 81, "started_feed", 60},    {"rest", 94, 50, "reject_too_energetic", 0},
      {"rest", 93, 50, "started_rest", 140},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.energy) + "/" + std::to_string(c.hunger));
    set_all_clocks(0);
    set("activity_state = 'idle', activity_until = '', feed_cooldown_until = '', "
        "rest_cooldown_until = '', energy = " +
        std::to_string(c.energy) + ", hunger = " + std::to_string(c.hunger));
    const auto out = act(c.action);
    EXPECT_EQ(out.code(), c.code);
    EXPECT_EQ(out.seconds, c.seconds);
    EXPECT_EQ(out.profile, stored());
  }
}

TEST_F(PetActions, StartingFeedingAndRestingSetsTheActivity) {
  // The clocks start 600 s back so that restamping all four is visible.
  set_all_clocks(-600);
  set("energy = 50, hunger = 40, bond_level = 10");
  auto out = act("feed");
  EXPECT_EQ(out.profile.activity_state, "feeding");
  EXPECT_EQ(out.profile.activity_until, at(60));
  EXPECT_EQ(out.profile.mood, "happy");
  EXPECT_EQ(out.profile.hunger, 40u);  // effects come when feeding ends
  for (const auto* clock_text : {&out.profile.last_seen_at, &out.profile.last_hunger_at, &out.profile.last_energy_at,
                                 &out.profile.last_level_decay_at}) {
    EXPECT_EQ(*clock_text, at(0));
  }

  set("activity_state = 'idle', activity_until = ''");
  out = act("rest");
  EXPECT_EQ(out.code(), "started_rest");
  EXPECT_EQ(out.profile.activity_state, "resting");
  EXPECT_EQ(out.profile.activity_until, at(140));
  EXPECT_EQ(out.profile.mood, "sleepy");
}

TEST_F(PetActions, BusyAndSleepingRefuseEverything) {
  set_all_clocks(0);
  set("activity_state = 'resting', activity_until = '" + at(90) + "'");
  // While resting, every action reports reject_busy with the time left; forced sleep has its own
  // code.
  for (const char* action : {"feed", "rest", "play"}) {
    const auto out = act(action);
    EXPECT_EQ(out.code(), "reject_busy") << action;
    EXPECT_EQ(out.seconds, 90u);
  }
  set("activity_state = 'forced_sleep', activity_until = '" + at(150) + "'");
  for (const char* action : {"feed", "rest", "play"}) {
    const auto out = act(action);
    EXPECT_EQ(out.code(), "reject_forced_sleep") << action;
    EXPECT_EQ(out.seconds, 150u);
  }
  // Refused plays never open a rate-limit window.
  EXPECT_EQ(count_rows("SELECT COUNT(*) FROM action_rate_limits"), 0);
}

TEST_F(PetActions, FeedCooldownCountsFromTheEndOfFeeding) {
  set_all_clocks(0);
  set("energy = 50, hunger = 30");
  ASSERT_EQ(act("feed").code(), "started_feed");
  advance(60 + 100);  // feeding ended 100 s ago, unseen
  auto out = act("feed");
  EXPECT_EQ(out.code(), "reject_feed_cooldown");
  // Feed cooldown runs 140 s from the end of feeding: feeding ended at 60, the cooldown lasts
  // until 200, and at 160 there are 40 s left.
  EXPECT_EQ(out.seconds, 40u);
  // The refresh ends the unseen feeding and applies its effect, so hunger has risen from 30 to 72.
  EXPECT_EQ(out.profile.activity_state, "idle");
  EXPECT_EQ(out.profile.hunger, 72u);
  advance(40);
  set("energy = 50, hunger = 30");
  EXPECT_EQ(act("feed").code(), "started_feed");
}

TEST_F(PetActions, RestCooldown) {
  set_all_clocks(0);
  set("energy = 20, rest_cooldown_until = '" + at(200) + "'");
  auto out = act("rest");
  EXPECT_EQ(out.code(), "reject_rest_cooldown");
  EXPECT_EQ(out.seconds, 200u);
  advance(200);
  // At exactly the cooldown end, the rest is allowed.
  EXPECT_EQ(act("rest").code(), "started_rest");
}

TEST_F(PetActions, PlayChangesTheProfileAtOnce) {
  set_all_clocks(-30);
  set("energy = 50, hunger = 3, bond_level = 100, level = 1, level_xp = 119");
  // Traced: energy 50 costs 7 to reach 43, hunger 3 floors at 0, and bond stays at its cap of 100.
  // Xp 119 plus 1 completes level 1's 120, so the profile moves to level 2 with 148 required.
  const auto out = act("play");
  EXPECT_EQ(out.code(), "play_ok");
  EXPECT_EQ(out.seconds, 0u);
  EXPECT_EQ(out.profile.energy, 43u);
  EXPECT_EQ(out.profile.hunger, 0u);
  EXPECT_EQ(out.profile.bond_level, 100u);
  EXPECT_EQ(out.profile.level, 2u);
  EXPECT_EQ(out.profile.level_xp, 0u);
  EXPECT_EQ(out.profile.level_xp_required, 148u);
  EXPECT_EQ(out.profile.mood, "angry");
  EXPECT_EQ(out.profile.last_level_decay_at, at(0));
  EXPECT_EQ(out.profile, stored());
  EXPECT_EQ(window_start(), at(0));
  EXPECT_EQ(window_count(), 1);
}

TEST_F(PetActions, PlayWithEnergySevenStillCountsAndFallsAsleep) {
  set_all_clocks(0);
  set("energy = 7, hunger = 50");
  // Play needs energy 7: it spends all seven, is counted in the window and then starts forced
  // sleep.
  const auto out = act("play");
  EXPECT_EQ(out.code(), "play_ok");
  EXPECT_EQ(out.profile.energy, 0u);
  EXPECT_EQ(out.profile.activity_state, "forced_sleep");
  EXPECT_EQ(out.profile.activity_until, at(200));
  EXPECT_EQ(out.profile.mood, "sleepy");
  EXPECT_EQ(window_count(), 1);
}

TEST_F(PetActions, PlayWithEnergySixIsRefusedAndNotCounted) {
  set_all_clocks(-100);
  const std::string old_level_clock = at(-100);
  set("energy = 6, hunger = 50");
  // One point short, play is refused and forced sleep starts instead. The energy clock is
  // restamped, the level decay clock keeps its old value and the window is not touched.
  const auto out = act("play");
  EXPECT_EQ(out.code(), "reject_forced_sleep");
  EXPECT_EQ(out.seconds, 200u);
  EXPECT_EQ(out.profile.energy, 6u);
  EXPECT_EQ(out.profile.activity_state, "forced_sleep");
  EXPECT_EQ(out.profile.mood, "sleepy");
  EXPECT_EQ(out.profile.last_energy_at, at(0));
  EXPECT_EQ(out.profile.last_level_decay_at, old_level_clock);
  EXPECT_EQ(out.profile, stored());
  EXPECT_EQ(window_count(), 0);
}

TEST_F(PetActions, HourlyPlayWindow) {
  set_all_clocks(0);
  set("energy = 100, hunger = 100");
  const std::string start = at(0);
  EXPECT_EQ(act("play").code(), "play_ok");
  advance(600);
  EXPECT_EQ(act("play").code(), "play_ok");
  EXPECT_EQ(window_count(), 2);
  // Two plays fill the window, so the third, 1800 s in, is refused with 1800 s left.
  advance(1200);  // 30 minutes into the window
  const auto before = stored();
  auto out = act("play");
  EXPECT_EQ(out.code(), "reject_play_limit");
  EXPECT_EQ(out.seconds, 1800u);
  EXPECT_EQ(out.profile.energy, before.energy);
  EXPECT_EQ(window_start(), start);
  EXPECT_EQ(window_count(), 2);
  advance(1799);  // 3599 s: same window, one second left
  out = act("play");
  EXPECT_EQ(out.code(), "reject_play_limit");
  EXPECT_EQ(out.seconds, 1u);
  advance(1);  // 3600 s: a new window
  // The new window is counted from this play, with count 1.
  out = act("play");
  EXPECT_EQ(out.code(), "play_ok");
  EXPECT_EQ(window_start(), at(0));
  EXPECT_EQ(window_count(), 1);
}

TEST_F(PetActions, PlayWindowStartThatDoesNotParseOpensANewWindow) {
  set_all_clocks(0);
  // Starts that are empty, unreadable or blank do not parse as times, so the play opens a fresh
  // window with count 1.
  for (const char* start : {"", "yesterday", "  "}) {
    set_play_window(start, 2);
    EXPECT_EQ(act("play").code(), "play_ok") << start;
    EXPECT_EQ(window_start(), at(0));
    EXPECT_EQ(window_count(), 1);
  }
  set_play_window("  " + at(-60) + " ", 2);  // surrounding spaces are trimmed
  EXPECT_EQ(act("play").code(), "reject_play_limit");
}

// A window start in the future is taken as now: its plays still count, but
// they block play for at most the one hour of a window, never two.
TEST_F(PetActions, FutureWindowStartIsTakenAsNow) {
  struct Case {
    int64_t start;
    const char* name;
  };
  for (const Case& c : {Case{1, "a second ahead"}, Case{600, "ten minutes ahead"}, Case{3600, "an hour ahead"},
                        Case{30 * 86400, "a clock that jumped back a month"}}) {
    set_all_clocks(0);
    set_play_window(at(c.start), 2);
    // Each future start is replaced by the play's time, and the two recorded plays block a full
    // 3600 s.
    const auto out = act("play");
    EXPECT_EQ(out.code(), "reject_play_limit") << c.name;
    EXPECT_EQ(out.seconds, 3600u) << c.name;
    EXPECT_EQ(window_start(), at(0)) << c.name;
  }
  // With one play left in it, the window from now takes that play.
  set_play_window(at(600), 1);
  EXPECT_EQ(act("play").code(), "play_ok");
  EXPECT_EQ(window_start(), at(0));
  EXPECT_EQ(window_count(), 2);
}

TEST_F(PetActions, RefusedPlayStillRewritesTheWindow) {
  set_all_clocks(0);
  set_play_window("2026-03-10T19:00:00+07:00", 2);  // noon UTC
  EXPECT_EQ(act("play").code(), "reject_play_limit");
  // The stored start is rewritten in UTC, so 19:00+07:00 becomes 12:00+00:00, even though the play
  // was refused.
  EXPECT_EQ(window_start(), "2026-03-10T12:00:00+00:00");
}

TEST_F(PetActions, FarFutureCooldownIsBounded) {
  set_all_clocks(0);
  set("energy = 20, hunger = 20, feed_cooldown_until = '" + at(40 * 86400) + "'");
  // A cooldown 40 days out is cut to the 140 s feed cooldown length.
  const auto out = act("feed");
  EXPECT_EQ(out.code(), "reject_feed_cooldown");
  EXPECT_EQ(out.seconds, 140u);
}

TEST_F(PetActions, UnknownActivityDoesNotBlockAFeed) {
  set_all_clocks(0);
  set("activity_state = 'dancing', activity_until = '" + at(500) + "', energy = 50, hunger = 50");
  // An unknown activity such as dancing is not treated as busy, and feeding replaces it.
  const auto out = act("feed");
  EXPECT_EQ(out.code(), "started_feed");
  EXPECT_EQ(out.profile.activity_state, "feeding");
}

TEST_F(PetActions, OtherTextStoresTheRefreshedProfile) {
  set_all_clocks(-4000);
  // An unrecognised action returns noop but still persists the refresh, whose clocks started 4000
  // s back.
  const auto out = act("dance");
  EXPECT_EQ(out.code(), "noop");
  EXPECT_EQ(out.seconds, 0u);
  EXPECT_EQ(out.profile, stored());
  EXPECT_EQ(out.profile.last_seen_at, at(0));
}

TEST_F(PetActions, BrokenWindowRowIsAnError) {
  set_all_clocks(0);
  // A window_count that is not a number makes reading the window fail, and the action returns an
  // error.
  ASSERT_TRUE(conn().exec("INSERT INTO action_rate_limits VALUES ('play', '', 'many')"));
  EXPECT_FALSE(companion::apply_pet_action(conn(), clock, "play"));
}

TEST_F(PetActions, WriteActionWindowStateInsertsThenReplaces) {
  const auto t = clock.now();
  ASSERT_TRUE(companion::write_action_window_state(conn(), "play", t, 1));
  // The second write replaces the play row, and the stored start keeps millisecond precision.
  ASSERT_TRUE(companion::write_action_window_state(conn(), "play", t + std::chrono::milliseconds(250), 2));
  EXPECT_EQ(count_rows("SELECT COUNT(*) FROM action_rate_limits"), 1);
  EXPECT_EQ(window_start(), "2026-03-10T12:00:00.250+00:00");
  EXPECT_EQ(window_count(), 2);
}

}  // namespace
