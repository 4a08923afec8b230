/*
 * Covers perform_pet_action, the command that validates an action name, applies it to the profile
 * and stores a chat line about the outcome, plus the challenge, penalty and mute commands. The
 * fixture's run passes an optional language override, history reads back up to 100 stored
 * messages, and set_language writes the settings row. Expected lines are rebuilt with
 * pet_action_candidates, pet_action_seed and pet_action_line, so the tests confirm which line was
 * chosen without repeating its wording.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "companion/commands.hpp"
#include "companion/pet_lines.hpp"
#include "db/messages.hpp"
#include "db/settings.hpp"
#include "refresh_fixture.hpp"

namespace {

using companion::PetOutcome;
using life_testing::ProfileFixture;

class PetActionCommand : public ProfileFixture {
 protected:
  void SetUp() override { set_all_clocks(0); }

  base::Result<models::PetActionPayload> run(std::string_view action,
                                             std::optional<std::string> language = std::nullopt) {
    return companion::perform_pet_action(conn(), clock, action, language);
  }
  void set_language(const char* language) {
    ASSERT_TRUE(conn().execute("UPDATE settings SET language = ?1 WHERE id = 1", language));
  }
  std::vector<models::ChatMessage> history() {
    auto messages = db::recent_messages(conn(), 100);
    EXPECT_TRUE(messages) << messages.error();
    return messages.value_or(std::vector<models::ChatMessage>{});
  }
};

TEST_F(PetActionCommand, InvalidActionsTouchNothing) {
  const auto before = stored();
  // Names are trimmed and lowercased before matching, so only a wrong word, punctuation or inner
  // spaces make them invalid. A refused name stores no message and leaves the profile unchanged.
  for (const char* action : {"feeding", "Feed!", "", "  ", "f eed"}) {
    const auto out = run(action);
    ASSERT_FALSE(out) << action;
    EXPECT_EQ(out.error(), "invalid action");
  }
  EXPECT_TRUE(history().empty());
  EXPECT_EQ(stored(), before);
}

TEST_F(PetActionCommand, ActionIsTrimmedAndLowerCased) {
  set("energy = 50, hunger = 40");
  // Surrounding spaces and upper case are removed before the action is matched and echoed back.
  const auto out = run(" FEED ");
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->action, "feed");
  EXPECT_EQ(out->profile.activity_state, "feeding");
  EXPECT_EQ(out->profile, stored());
}

TEST_F(PetActionCommand, LineIsStoredAsAnAssistantMessage) {
  set("energy = 50, hunger = 40");
  const auto out = run("rest");
  ASSERT_TRUE(out) << out.error();
  const auto messages = history();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], out->event);
  EXPECT_EQ(out->event.role, "assistant");
  EXPECT_EQ(out->event.created_at, at(0));
  // The line is one of the rest lines in Indonesian, with the time left.
  const auto table =
      companion::pet_action_candidates(models::AppConfig{}, out->profile, "rest", PetOutcome::started_rest, 140);
  const bool found = std::any_of(table.begin(), table.end(), [&](const companion::LineVariant& v) {
    return v.text == out->event.content && v.emotion == out->event.emotion;
  });
  EXPECT_TRUE(found) << out->event.content;
  EXPECT_NE(out->event.content.find("3 menit"), std::string::npos);
}

TEST_F(PetActionCommand, LineFollowsSeedProfileAndHistory) {
  set("energy = 50, hunger = 40, conversation_count = 12, bond_level = 33");
  ASSERT_TRUE(db::append_message(conn(), clock, "assistant", "older line", "calm"));
  ASSERT_TRUE(db::append_message(conn(), clock, "user", "user text", "thinking"));
  const auto out = run("play");
  ASSERT_TRUE(out) << out.error();
  // The seed comes from the current time, the profile after the action, the action and its
  // outcome, so recomputing it here must pick the same line. The expected line is built with only
  // the earlier assistant text as history, leaving the user's message out.
  const uint64_t seed = companion::pet_action_seed(clock.now(), out->profile, "play", PetOutcome::play_ok);
  const auto want = companion::pet_action_line(models::AppConfig{}, out->profile, "play", PetOutcome::play_ok, 0,
                                               {"older line"}, seed);
  EXPECT_EQ(out->event.content, want.text);
  EXPECT_EQ(out->event.emotion, want.emotion);
}

TEST_F(PetActionCommand, LanguageOverrideIsForThisCallOnly) {
  set("energy = 100, hunger = 100");
  set_language("id");
  // The override is trimmed and lowercased, so " EN " selects English for this call only while the
  // stored setting stays id.
  auto out = run("feed", " EN ");
  ASSERT_TRUE(out) << out.error();
  const auto en_table = companion::pet_action_candidates(
      [] {
        models::AppConfig c;
        c.language = "en";
        return c;
      }(),
      out->profile, "feed", PetOutcome::reject_not_hungry, 0);
  EXPECT_TRUE(std::any_of(en_table.begin(), en_table.end(), [&](const auto& v) {
    return v.text == out->event.content;
  })) << out->event.content;
  auto config = db::load_app_config(conn());
  ASSERT_TRUE(config);
  EXPECT_EQ(config->language, "id");

  set_language("en");
  // With the setting at en, an empty override still yields a line from the table built on a
  // default AppConfig.
  out = run("feed", "");
  ASSERT_TRUE(out) << out.error();
  const auto id_table =
      companion::pet_action_candidates(models::AppConfig{}, out->profile, "feed", PetOutcome::reject_not_hungry, 0);
  EXPECT_TRUE(std::any_of(id_table.begin(), id_table.end(), [&](const auto& v) {
    return v.text == out->event.content;
  })) << out->event.content;
}

// The page celebrates a play only when it happened; every declined action says so.
TEST_F(PetActionCommand, RefusalsAreFlagged) {
  struct Case {
    const char* profile;
    const char* action;
    int earlier_plays;
    bool refused;
  };
  const Case cases[] = {
      {"energy = 50, hunger = 40", "feed", 0, false},
      {"energy = 50, hunger = 40", "play", 0, false},
      {"energy = 50, hunger = 40", "play", 1, false},
      {"energy = 50, hunger = 40", "play", 2, true},  // the hour's third play
      {"energy = 100, hunger = 100", "feed", 0, true},
      {"energy = 100, hunger = 100", "rest", 0, true},
      {"energy = 3, hunger = 40", "play", 0, true},  // too tired: forced rest instead
  };
  for (const auto& c : cases) {
    // Each row resets clocks, profile and rate limits, plays the earlier rounds, then reseeds the
    // profile so their energy and hunger costs do not change the row's outcome.
    set_all_clocks(0);
    set(std::string(c.profile) + ", activity_state = 'idle', activity_until = ''");
    ASSERT_TRUE(conn().exec("DELETE FROM action_rate_limits"));
    for (int i = 0; i < c.earlier_plays; ++i) ASSERT_TRUE(run("play")) << c.action;
    set(c.profile);
    const auto out = run(c.action);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->refused, c.refused) << c.profile << " " << c.action << " after " << c.earlier_plays;
  }
  // While feeding, a play is refused with the time left.
  set("energy = 50, hunger = 40, activity_state = 'feeding', activity_until = '" + at(60) + "'");
  // During feeding, a play is refused and the activity keeps running.
  const auto busy = run("play");
  ASSERT_TRUE(busy) << busy.error();
  EXPECT_TRUE(busy->refused);
  EXPECT_EQ(busy->profile.activity_state, "feeding");
}

TEST_F(PetActionCommand, UserNameFromPreferences) {
  ASSERT_TRUE(conn().exec("UPDATE settings SET user_name = 'Sari' WHERE id = 1"));
  set("activity_state = 'forced_sleep', activity_until = '" + at(61) + "'");
  // Forced sleep with 61 s left is phrased as 2 menit, and the name comes from settings.
  const auto out = run("play");
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->event.content,
            "Aku belum bisa lakukan itu, Sari. Aku lagi fase istirahat paksa karena energiku habis. Aku bangun "
            "lagi sekitar 2 menit.");
  EXPECT_EQ(out->event.emotion, "sleepy");
}

TEST_F(PetActionCommand, StoreErrorsBecomeTheErrorText) {
  ASSERT_TRUE(conn().exec("DROP TABLE messages"));
  const auto out = run("play");
  ASSERT_FALSE(out);
  EXPECT_FALSE(out.error().text.empty());
}

TEST_F(PetActionCommand, ChallengeAndPenaltyCommands) {
  set("energy = 50, bond_level = 50");
  // Absent gains count as zero, so the success changes only the mood.
  auto p = companion::apply_challenge_outcome(conn(), clock, true, std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->energy, 50u);
  EXPECT_EQ(p->bond_level, 50u);
  EXPECT_EQ(p->mood, "happy");
  p = companion::apply_challenge_outcome(conn(), clock, true, 10u, 5u, 2u);
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->energy, 60u);
  EXPECT_EQ(p->level_xp, 5u);
  EXPECT_EQ(p->bond_level, 52u);
  // -2 with angry lowers bond from 52 to 50 and sets the mood, and the result matches what was
  // stored.
  p = companion::apply_companion_reaction_penalty(conn(), clock, -2, "angry");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->bond_level, 50u);
  EXPECT_EQ(p->mood, "angry");
  EXPECT_EQ(*p, stored());
}

TEST_F(PetActionCommand, MuteModeCommand) {
  // The new mute flag is returned and also persisted to settings.
  auto config = companion::update_mute_mode(conn(), clock, true);
  ASSERT_TRUE(config) << config.error();
  EXPECT_TRUE(config->muted);
  auto loaded = db::load_app_config(conn());
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->muted);
}

}  // namespace
