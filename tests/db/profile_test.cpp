/*
 * Checks the profile's pure rules and its one-row store. It covers how level and experience settle
 * against the amount each level requires, how mood is derived from activity, needs and bond or
 * normalised from text, and how the single profile row is loaded, repaired, rejected and written
 * back. The level cases rely on the requirement growing by 28 per level from 120 and saturating at
 * the largest uint32. The ProfileRow fixture seeds a store at a fixed clock and edits row 1 with
 * raw SQL to reach states the API would not write.
 */
#include "db/profile.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "models/level.hpp"
#include "support/fake_clock.hpp"
#include "support/sample_records.hpp"
#include "support/temp_db.hpp"

namespace {

using testing_support::FakeClock;

// This is the largest level and experience a profile holds; required amounts saturate here.
constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();

models::VoxaProfile at_level(uint32_t level, uint32_t xp) {
  models::VoxaProfile p;
  p.level = level;
  p.level_xp = xp;
  return p;
}

// sync_level_fields raises level 0 to 1, rolls surplus upward level by level and recomputes the
// requirement. For example, level 1 with 300 gives 300 - 120 = 180 at level 2, then 180 - 148 = 32
// at level 3, which requires 176.
TEST(LevelRule, SyncRollsSurplusUpward) {
  struct Case {
    uint32_t level, xp, want_level, want_xp, want_required;
  };
  // In the last case, 120 + 28 × (153,391,690 - 1) = 4,294,967,412 exceeds the largest uint32, so
  // the requirement saturates to kMax.
  const Case cases[] = {
      {1, 0, 1, 0, 120},
      {1, 119, 1, 119, 120},
      {1, 120, 2, 0, 148},
      {1, 300, 3, 32, 176},
      {0, 5, 1, 5, 120},
      {5, 0, 5, 0, 232},
      {10, 371, 10, 371, 372},
      {100, 0, 100, 0, 2892},
      {kMax, kMax, kMax, kMax, kMax},  // the top level keeps whatever it holds
      {153'391'690, 5, 153'391'690, 5, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.xp));
    auto p = at_level(c.level, c.xp);
    db::sync_level_fields(p);
    EXPECT_EQ(p.level, c.want_level);
    EXPECT_EQ(p.level_xp, c.want_xp);
    EXPECT_EQ(p.level_xp_required, c.want_required);
  }
}

// Negative deltas borrow from lower levels: level 2 with 5 and -8 leaves -3, taken from level 1's
// 120 to give 117. Any deeper debt stops at level 1 with 0. Positive deltas roll up as in sync, so
// 120 + 148 + 176 from level 1 lands exactly on level 4 with 0, and at the top level surplus stays
// in level_xp up to kMax.
TEST(LevelRule, DeltaBorrowsDownAndRollsUp) {
  struct Case {
    uint32_t level, xp;
    int64_t delta;
    uint32_t want_level, want_xp;
  };
  const Case cases[] = {
      {2, 5, -8, 1, 117},
      {3, 10, -300, 1, 0},
      {1, 119, 1, 2, 0},
      {1, 5, -8, 1, 0},
      {0, 0, 3, 1, 3},
      {3, 50, -72, 2, 126},
      {2, 10, -15, 1, 115},
      {1, 0, 120 + 148 + 176, 4, 0},
      {1, 0, std::numeric_limits<int64_t>::min(), 1, 0},
      {kMax, 0, 180, kMax, 180},
      {kMax - 1, 0, std::numeric_limits<int64_t>::max(), kMax, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.xp) + " " + std::to_string(c.delta));
    auto p = at_level(c.level, c.xp);
    db::apply_level_xp_delta(p, c.delta);
    EXPECT_EQ(p.level, c.want_level);
    EXPECT_EQ(p.level_xp, c.want_xp);
    EXPECT_EQ(p.level_xp_required, models::level_xp_required(c.want_level));
  }
}

// Resting and forced sleep give sleepy, and feeding gives happy, whatever the needs; other
// activities fall to needs, then bond. Pairs such as energy 14/15, bond 84/85, 69/70 and 44/45 pin
// each threshold from both sides, and 'Resting' shows that the activity match is case-sensitive.
TEST(Mood, DerivedFromActivityNeedsAndBond) {
  struct Case {
    const char* activity;
    uint32_t hunger, energy, bond;
    const char* want;
  };
  const Case cases[] = {
      {"resting", 0, 0, 0, "sleepy"},  {"forced_sleep", 90, 90, 90, "sleepy"}, {"feeding", 0, 0, 0, "happy"},
      {"idle", 2, 90, 90, "angry"},    {"idle", 5, 14, 90, "angry"},           {"idle", 5, 15, 90, "worried"},
      {"idle", 14, 90, 90, "sad"},     {"idle", 15, 12, 90, "sleepy"},         {"idle", 15, 28, 90, "calm"},
      {"idle", 15, 29, 85, "playful"}, {"idle", 80, 80, 84, "happy"},          {"idle", 80, 80, 70, "happy"},
      {"idle", 80, 80, 69, "curious"}, {"idle", 80, 80, 45, "curious"},        {"idle", 80, 80, 44, "idle"},
      {"dancing", 80, 80, 44, "idle"}, {"dancing", 4, 80, 44, "worried"},      {"Resting", 80, 80, 90, "playful"},
  };
  for (const auto& c : cases) {
    models::VoxaProfile p;
    p.activity_state = c.activity;
    p.hunger = c.hunger;
    p.energy = c.energy;
    p.bond_level = c.bond;
    EXPECT_EQ(db::derive_profile_mood(p), c.want) << c.activity << " " << c.hunger << "/" << c.energy << "/" << c.bond;
  }
}

// Text is trimmed, including no-break and ideographic spaces, lower-cased, and accepted only if it
// is one of kProfileMoodIds. Inner spaces, empty text and unknown words give nullopt.
TEST(Mood, Normaliser) {
  struct Case {
    const char* text;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"  Happy  ", "happy"}, {"SURPRISED", "surprised"}, {"\u00a0calm\u3000", "calm"}, {"listening", std::nullopt},
      {"", std::nullopt},     {"hap py", std::nullopt},   {"\xff", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(db::normalize_profile_mood(c.text), c.want) << c.text;
  for (auto id : db::kProfileMoodIds) EXPECT_EQ(db::normalize_profile_mood(id), std::string(id));
}

// set() applies raw assignments to row 1, and milestone_column() returns the stored list text
// exactly as written.
class ProfileRow : public ::testing::Test {
 protected:
  FakeClock clock{FakeClock::utc("2026-03-10T12:00:00")};
  testing_support::TempDb db{clock};

  void set(const std::string& assignments) {
    auto ok = db.conn().exec("UPDATE voxa_profile SET " + assignments + " WHERE id = 1");
    ASSERT_TRUE(ok) << ok.error();
  }
  std::string milestone_column() {
    auto stmt = db.conn().prepare("SELECT milestone_data FROM voxa_profile WHERE id = 1");
    EXPECT_TRUE(stmt);
    // step() yields false when no row came back, and value_or treats a failed step the same way.
    EXPECT_TRUE(stmt->step().value_or(false));
    return stmt->text(0);
  }
};

TEST_F(ProfileRow, SeededRowLoads) {
  auto p = db::load_profile(db.conn());
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->created_at, "2026-03-10T12:00:00+00:00");
  EXPECT_EQ(p->level, 1u);
  EXPECT_EQ(p->level_xp_required, 120u);
  EXPECT_EQ(p->hunger, 85u);
  EXPECT_EQ(p->energy, 90u);
  EXPECT_EQ(p->milestone_data, std::vector<std::string>{"alive_1d"});
  EXPECT_EQ(p->activity_state, "idle");
  EXPECT_FALSE(p->wake_pending);
}

// Load clamps bond to 100 but keeps hunger 150 and energy kMax as stored, then settles the level
// as sync_level_fields does.
TEST_F(ProfileRow, RepairsOnLoad) {
  set("level = 0, bond_level = 150, hunger = 150, energy = 4294967295, level_xp = 130");
  auto p = db::load_profile(db.conn());
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->bond_level, 100u);
  EXPECT_EQ(p->hunger, 150u);
  EXPECT_EQ(p->energy, kMax);
  EXPECT_EQ(p->level, 2u);  // level 0 counts as 1, then 130 experience rolls over
  EXPECT_EQ(p->level_xp, 10u);
  EXPECT_EQ(p->level_xp_required, 148u);
}

// Only the integer 1 reads as true.
TEST_F(ProfileRow, WakePendingIsTrueOnlyForOne) {
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"2", false}, {"-1", false}};
  for (const auto& [value, want] : cases) {
    set(std::string("wake_pending = ") + value);
    auto p = db::load_profile(db.conn());
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->wake_pending, want) << value;
  }
}

// Milestone text that is not a JSON array of strings, empty text included, loads as an empty list
// rather than an error, and persisting that list stores '[]'.
TEST_F(ProfileRow, MalformedMilestonesReadEmptyAndWriteBackAsEmptyArray) {
  for (const char* text : {"oops", "{\"a\":1}", "[1,2]", "[\"ok\", 3]", ""}) {
    set(std::string("milestone_data = '") + text + "'");
    auto p = db::load_profile(db.conn());
    ASSERT_TRUE(p) << p.error();
    EXPECT_TRUE(p->milestone_data.empty()) << text;
    ASSERT_TRUE(db::persist_profile(db.conn(), *p));
    EXPECT_EQ(milestone_column(), "[]");
  }
}

// Values outside uint32, of the wrong storage type, or NULL fail the load. Each assignment runs on
// a fresh store so one failure cannot mask the next.
TEST_F(ProfileRow, BadColumnsFailTheLoad) {
  for (const char* assignment : {"level_xp = -1", "level_xp = 'many'", "hunger = 4294967296", "energy = 1.5",
                                 "bond_level = NULL", "wake_pending = 'yes'", "mood = x'00'"}) {
    SCOPED_TRACE(assignment);
    testing_support::TempDb fresh{clock};
    auto ok = fresh.conn().exec(std::string("UPDATE voxa_profile SET ") + assignment + " WHERE id = 1");
    if (!ok) {
      // NOT NULL columns refuse NULL at write time: nothing to load then.
      SUCCEED() << ok.error();
      continue;
    }
    auto p = db::load_profile(fresh.conn());
    ASSERT_FALSE(p);
    EXPECT_FALSE(p.error().text.empty());
  }
}

// With no profile row, the load fails rather than returning defaults.
TEST_F(ProfileRow, MissingRowIsAnError) {
  ASSERT_TRUE(db.conn().exec("DELETE FROM voxa_profile"));
  EXPECT_FALSE(db::load_profile(db.conn()));
}

// created_at is not written back, and level_xp_required is recomputed from the level on load, so
// both differ from what was passed; every other field must round-trip.
TEST_F(ProfileRow, PersistWritesEveryStoredFieldButBirth) {
  // The shared sample with values the store treats specially (a count above
  // the signed range, quotes and non-ASCII text in the list, a derived field
  // that is not stored), and no two fields alike, so a swapped column shows.
  models::VoxaProfile p = testing_support::sample_profile();
  p.created_at = "2000-01-01T00:00:00+00:00";
  p.level_xp_required = 1;
  p.conversation_count = 4000000000u;
  p.active_days = 5;
  p.milestone_data = {"alive_1d", "alive_7d", "quote\"d", "ümlaut"};
  p.feed_cooldown_until = "f";
  p.rest_cooldown_until = "g";
  ASSERT_TRUE(db::persist_profile(db.conn(), p));
  EXPECT_EQ(milestone_column(), "[\"alive_1d\",\"alive_7d\",\"quote\\\"d\",\"ümlaut\"]");
  auto back = db::load_profile(db.conn());
  ASSERT_TRUE(back) << back.error();
  auto want = p;
  want.created_at = "2026-03-10T12:00:00+00:00";
  want.level_xp_required = 148;
  EXPECT_EQ(*back, want);

  // The entry holding the stray byte is dropped on write, and the others keep their order.
  p.milestone_data = {"alive_1d", "bad \xff byte", "alive_7d"};
  ASSERT_TRUE(db::persist_profile(db.conn(), p));
  EXPECT_EQ(milestone_column(), "[\"alive_1d\",\"alive_7d\"]");
}

TEST_F(ProfileRow, PersistReportsStoreErrors) {
  ASSERT_TRUE(db.conn().exec("DROP TABLE voxa_profile"));
  EXPECT_FALSE(db::persist_profile(db.conn(), models::VoxaProfile{}));
}

}  // namespace
