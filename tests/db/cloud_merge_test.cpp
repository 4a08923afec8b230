/*
 * Tests db::merge_cloud_profile_progress against a temporary store driven by a fixed fake clock,
 * so every age and timestamp can be predicted exactly. The fixture's seed writes a known profile
 * row. Each test merges some cloud input into that row and compares the returned profile with what
 * load_profile reads back. Together the tests show which fields the merge clamps, recomputes from
 * the clock, normalises or leaves as stored, and that a store failure comes back as an error.
 */
#include "db/cloud_merge.hpp"

#include <gtest/gtest.h>

#include "db/profile.hpp"
#include "models/time.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_db.hpp"

namespace {

using testing_support::FakeClock;
using testing_support::TempDb;

class CloudMerge : public ::testing::Test {
 protected:
  // clock_ is declared before db_, so it is constructed first and can be handed to the store.
  CloudMerge() : clock_(FakeClock::utc("2026-03-10T12:00:00")), db_(clock_) {}

  // Stores a profile born `days_ago` days before the clock, last seen two days ago.
  models::VoxaProfile seed(int days_ago) {
    auto p = db::load_profile(db_.conn()).value();
    const auto born = clock_.now() - std::chrono::hours(24 * days_ago);
    ([&] {
      ASSERT_TRUE(db_.conn().execute("UPDATE voxa_profile SET created_at = ?1 WHERE id = 1", models::format_iso(born)));
    })();
    p.created_at = models::format_iso(born);
    const auto two_days_ago = models::format_iso(clock_.now() - std::chrono::hours(48));
    p.last_seen_at = p.last_hunger_at = p.last_energy_at = p.last_level_decay_at = two_days_ago;
    p.active_session_started_at = two_days_ago;
    p.mood = "calm";
    p.bond_level = 40;
    p.hunger = 50;
    p.energy = 60;
    p.level = 2;
    p.level_xp = 10;
    p.conversation_count = 12;
    p.active_days = 3;
    p.milestone_data = {"alive_1d"};
    p.activity_state = "resting";
    p.activity_until = models::format_iso(clock_.now() + std::chrono::seconds(100));
    p.rest_cooldown_until = p.activity_until;
    p.wake_pending = true;
    p.last_wellness_nudge_at = two_days_ago;
    // Brings the level-derived fields in line with level 2 and 10 experience before storing, so
    // every test starts from a row whose level fields agree.
    db::sync_level_fields(p);
    ([&] { ASSERT_TRUE(db::persist_profile(db_.conn(), p)); })();
    return p;
  }

  FakeClock clock_;
  TempDb db_;
};

// With empty input, hunger and energy stay at 50 and 60 even though the last visit was 48 hours
// ago. Only the clocks move to now, and age is recomputed: a profile born 5 days ago gets
// days_alive 6 and stage infant.
TEST_F(CloudMerge, NoValuesRestartsClocksAndKeepsEverythingElse) {
  const auto before = seed(5);
  auto merged = db::merge_cloud_profile_progress(db_.conn(), clock_, {});
  ASSERT_TRUE(merged) << merged.error();
  const std::string now = models::now_iso(clock_);

  auto expected = before;
  expected.days_alive = 6;
  expected.growth_stage = "infant";
  expected.last_seen_at = expected.last_hunger_at = expected.last_energy_at = expected.last_level_decay_at = now;
  EXPECT_EQ(*merged, expected);
  // Stored as returned; the absence of two days was not charged.
  EXPECT_EQ(db::load_profile(db_.conn()).value(), expected);
}

TEST_F(CloudMerge, GivenValuesAreClampedAndLevelRebalanced) {
  seed(1);
  struct Case {
    db::CloudProgressInput in;
    uint32_t level, level_xp, required, bond, conversations, active_days, hunger, energy;
  };
  // Fields left out of an input keep the seeded value, such as bond 40 and 12 conversations. The
  // second case raises level 0 and active_days 0 to 1 and caps hunger 250 and energy 101 at 100.
  // The third caps bond at 100 and conversations at 2,000,000,000. The expected requirements go
  // 120, 176, 204, 232 and 288 from level 1 to 7, 28 more per level.
  const Case cases[] = {
      // 500 - 176 - 204 = 120 at level 5, which needs 232.
      {{.level = 3, .level_xp = 500}, 5, 120, 232, 40, 12, 3, 50, 60},
      {{.level = 0, .active_days = 0, .hunger = 250, .energy = 101}, 1, 10, 120, 40, 12, 1, 100, 100},
      {{.level = 1, .level_xp = 0, .bond_level = 140, .conversation_count = 4'000'000'000u},
       1,
       0,
       120,
       100,
       2'000'000'000u,
       3,
       50,
       60},
      {{.level = 7,
        .level_xp = 0,
        .bond_level = 0,
        .conversation_count = 0,
        .active_days = 9,
        .hunger = 0,
        .energy = 0},
       7,
       0,
       288,
       0,
       0,
       9,
       0,
       0},
  };
  for (const auto& c : cases) {
    // Each merge stores its result, so the row is seeded again to keep one case from feeding into
    // the next.
    seed(1);
    auto merged = db::merge_cloud_profile_progress(db_.conn(), clock_, c.in);
    ASSERT_TRUE(merged) << merged.error();
    auto stored = db::load_profile(db_.conn()).value();
    EXPECT_EQ(stored, *merged);
    EXPECT_EQ(stored.level, c.level);
    EXPECT_EQ(stored.level_xp, c.level_xp);
    EXPECT_EQ(stored.level_xp_required, c.required);
    EXPECT_EQ(stored.bond_level, c.bond);
    EXPECT_EQ(stored.conversation_count, c.conversations);
    EXPECT_EQ(stored.active_days, c.active_days);
    EXPECT_EQ(stored.hunger, c.hunger);
    EXPECT_EQ(stored.energy, c.energy);
  }

  // Experience above the bound is cut before the level rule runs.
  seed(1);
  auto big = db::merge_cloud_profile_progress(db_.conn(), clock_, {.level = 1, .level_xp = 4'000'000'000u});
  ASSERT_TRUE(big);
  // The expected level and experience come from the same level rule applied to the capped
  // 2,000,000,000, so the test checks that the cap comes first without fixing the resulting level.
  auto expected = models::VoxaProfile{};
  expected.level = 1;
  expected.level_xp = 2'000'000'000u;
  db::sync_level_fields(expected);
  EXPECT_EQ(big->level, expected.level);
  EXPECT_EQ(big->level_xp, expected.level_xp);
}

TEST_F(CloudMerge, MoodOnlyThroughTheNormaliser) {
  seed(1);
  // The capital letter and trailing space are dropped, and the stored mood happy is what the calls
  // below must keep.
  auto happy = db::merge_cloud_profile_progress(db_.conn(), clock_, {.mood = "Happy "});
  ASSERT_TRUE(happy);
  EXPECT_EQ(happy->mood, "happy");
  // Moods the normaliser rejects, the empty string among them, leave the stored mood as it was.
  for (const char* ignored : {"listening", "", "sleepy-ish"}) {
    auto kept = db::merge_cloud_profile_progress(db_.conn(), clock_, {.mood = ignored});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->mood, "happy") << ignored;
  }
  // The mood is never derived from the new values.
  auto starving = db::merge_cloud_profile_progress(db_.conn(), clock_, {.hunger = 0});
  ASSERT_TRUE(starving);
  EXPECT_EQ(starving->mood, "happy");
}

TEST_F(CloudMerge, AgeAndStageWithoutMilestonesActivityKept) {
  struct Case {
    int days_ago;
    uint32_t days_alive;
    const char* stage;
  };
  // The cases sit on both sides of each stage boundary: days_alive is days_ago plus one, newborn
  // only at 1, infant from 2 to 7, growing from 8 to 30, companion from 31 to 100 and legend from
  // 101.
  for (const Case c : {Case{0, 1, "newborn"}, Case{1, 2, "infant"}, Case{6, 7, "infant"}, Case{7, 8, "growing"},
                       Case{29, 30, "growing"}, Case{30, 31, "companion"}, Case{39, 40, "companion"},
                       Case{99, 100, "companion"}, Case{100, 101, "legend"}}) {
    const auto before = seed(c.days_ago);
    auto merged = db::merge_cloud_profile_progress(db_.conn(), clock_, {});
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->days_alive, c.days_alive) << c.days_ago;
    EXPECT_EQ(merged->growth_stage, c.stage) << c.days_ago;
    EXPECT_EQ(merged->milestone_data, before.milestone_data);
    EXPECT_EQ(merged->activity_state, "resting");
    EXPECT_EQ(merged->activity_until, before.activity_until);
    EXPECT_EQ(merged->rest_cooldown_until, before.rest_cooldown_until);
    EXPECT_TRUE(merged->wake_pending);
    EXPECT_EQ(merged->last_nudge_at, before.last_nudge_at);
    EXPECT_EQ(merged->last_wellness_nudge_at, before.last_wellness_nudge_at);
    EXPECT_EQ(merged->created_at, before.created_at);
  }
}

TEST_F(CloudMerge, SessionStartOnlyWhenBlank) {
  auto p = seed(1);
  const auto kept = p.active_session_started_at;
  auto merged = db::merge_cloud_profile_progress(db_.conn(), clock_, {});
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->active_session_started_at, kept);

  p = db::load_profile(db_.conn()).value();
  // A value made only of whitespace counts as blank, so the next merge fills it with now.
  p.active_session_started_at = "   ";
  ASSERT_TRUE(db::persist_profile(db_.conn(), p));
  merged = db::merge_cloud_profile_progress(db_.conn(), clock_, {});
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->active_session_started_at, models::now_iso(clock_));
}

TEST_F(CloudMerge, StoreErrorIsReturned) {
  // With the profile row deleted, the merge must return an error.
  ASSERT_TRUE(db_.conn().exec("DELETE FROM voxa_profile"));
  auto merged = db::merge_cloud_profile_progress(db_.conn(), clock_, {.level = 2});
  EXPECT_FALSE(merged);
}

}  // namespace
