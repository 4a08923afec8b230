/*
 * Exercises the companion operations that adjust a stored profile: interactions, nudges, the wake
 * flag, forced sleep, challenge outcomes and reaction penalties. Each test seeds profile columns
 * with set, calls one companion function through conn() and clock, and compares the returned
 * profile with stored(). That way every operation is checked both for the value it returns and for
 * what it persisted. The ok helper turns a failed result into a test failure but still hands back
 * a profile, so the remaining expectations run. SetUp calls set_all_clocks(0) before each test,
 * and the seeded timestamps below build on that.
 */
#include "companion/adjustments.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "refresh_fixture.hpp"

namespace {

using life_testing::ProfileFixture;

class Adjustments : public ProfileFixture {
 protected:
  void SetUp() override { set_all_clocks(0); }

  template <class R>
  models::VoxaProfile ok(R result) {
    EXPECT_TRUE(result) << result.error();
    return result.value_or(models::VoxaProfile{});
  }
  // std::nullopt stands for an interaction that reported no emotion at all.
  models::VoxaProfile interact(std::optional<std::string> emotion) {
    return ok(companion::register_interaction(conn(), clock, emotion));
  }
};

TEST_F(Adjustments, InteractionCredit) {
  struct Case {
    const char* name;
    uint32_t count, hunger, energy, bond, xp;
    std::optional<std::string> emotion;
    uint32_t want_bond, want_hunger, want_energy, want_xp;
    const char* want_mood;
  };
  // Each row seeds level 1 plus five counters and lists the profile expected after one
  // interaction. Hunger and energy each drop by 1 in every row. An unrecognised spelling such as
  // "Happy" still sets the mood but earns only the plain bond +1, while worried, sad and angry
  // hold or lower the bond. A bond of 150 is read as 100 and stays capped. The last row traces a
  // level-up: 118 xp plus the 3 earned by focused is 121, which passes the 120 needed at level 1
  // and leaves 1 xp on level 2.
  const Case cases[] = {
      {"healthy before, low after", 18, 26, 25, 50, 0, std::nullopt, 51, 25, 24, 1, "calm"},
      {"twentieth, happy", 19, 80, 80, 50, 0, "happy", 53, 79, 79, 3, "happy"},
      {"capital H: no bonus", 5, 80, 80, 50, 0, "Happy", 51, 79, 79, 2, "happy"},
      {"angry at bond 1", 5, 80, 80, 1, 0, "angry", 0, 79, 79, 2, "angry"},
      {"bond above 100 counts as 100", 5, 80, 80, 150, 0, "proud", 100, 79, 79, 3, "proud"},
      {"worried", 5, 80, 80, 50, 0, "worried", 50, 79, 79, 2, "worried"},
      {"sad and hungry", 5, 10, 80, 50, 0, "sad", 49, 9, 79, 1, "sad"},
      {"listening keeps derived mood", 5, 80, 80, 50, 0, "listening", 51, 79, 79, 2, "curious"},
      {"idle keeps derived mood", 5, 80, 80, 90, 0, "idle", 91, 79, 79, 2, "playful"},
      {"xp rolls into a level", 5, 80, 80, 50, 118, "focused", 52, 79, 79, 1, "focused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set("level = 1, conversation_count = " + std::to_string(c.count) + ", hunger = " + std::to_string(c.hunger) +
        ", energy = " + std::to_string(c.energy) + ", bond_level = " + std::to_string(c.bond) +
        ", level_xp = " + std::to_string(c.xp));
    const auto p = interact(c.emotion);
    EXPECT_EQ(p.conversation_count, c.count + 1);
    EXPECT_EQ(p.bond_level, c.want_bond);
    EXPECT_EQ(p.hunger, c.want_hunger);
    EXPECT_EQ(p.energy, c.want_energy);
    EXPECT_EQ(p.level_xp, c.want_xp);
    EXPECT_EQ(p.mood, c.want_mood);
    // The returned profile must be the one written back, so no adjustment exists only in the
    // returned value.
    EXPECT_EQ(p, stored());
  }
  // The last case crossed 120 experience.
  EXPECT_EQ(stored().level, 2u);
}

TEST_F(Adjustments, InteractionStampsTheDecayClocks) {
  set("last_nudge_at = 'n'");
  // Moving time 900 s past the seeded clocks means any clock the interaction did not stamp would
  // still hold its older value.
  advance(900);
  const auto p = interact("calm");
  for (const auto& t : {p.last_seen_at, p.last_hunger_at, p.last_energy_at, p.last_level_decay_at}) {
    EXPECT_EQ(t, at(0));
  }
  // An interaction is not a nudge, so the marker value seeded above survives.
  EXPECT_EQ(p.last_nudge_at, "n");
}

TEST_F(Adjustments, InteractionWhileBusyCountsNothing) {
  // For each busy activity, the interaction must leave every counter and the activity itself
  // alone, even with happy, which earns a bonus elsewhere.
  for (const char* activity : {"feeding", "resting", "forced_sleep"}) {
    SCOPED_TRACE(activity);
    set(std::string("activity_state = '") + activity + "', activity_until = '" + at(30) +
        "', conversation_count = 3, bond_level = 40, hunger = 50, energy = 50, level_xp = 7");
    const auto p = interact("happy");
    EXPECT_EQ(p.conversation_count, 3u);
    EXPECT_EQ(p.bond_level, 40u);
    EXPECT_EQ(p.hunger, 50u);
    EXPECT_EQ(p.energy, 50u);
    EXPECT_EQ(p.level_xp, 7u);
    EXPECT_EQ(p.activity_state, activity);
  }
}

TEST_F(Adjustments, LastEnergyStartsForcedSleep) {
  struct Case {
    std::optional<std::string> emotion;
    const char* mood;
  };
  // Energy 1 falls to 0 on the interaction, which starts forced sleep. An explicit emotion such as
  // calm keeps its mood, while idle, listening and no emotion fall back to sleepy.
  const Case cases[] = {{"calm", "calm"}, {"idle", "sleepy"}, {"listening", "sleepy"}, {std::nullopt, "sleepy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.emotion.value_or("none"));
    set("activity_state = 'idle', activity_until = '', energy = 1, hunger = 50");
    const auto p = interact(c.emotion);
    EXPECT_EQ(p.energy, 0u);
    EXPECT_EQ(p.activity_state, "forced_sleep");
    EXPECT_EQ(p.activity_until, at(200));
    EXPECT_EQ(p.mood, c.mood);
  }
}

TEST_F(Adjustments, NudgeMarks) {
  advance(60);
  // A plain nudge stamps last_nudge_at and stores the given mood, in both the result and the
  // database.
  auto p = ok(companion::mark_nudge_and_mood(conn(), clock, "curious"));
  EXPECT_EQ(p.last_nudge_at, at(0));
  EXPECT_EQ(p.mood, "curious");
  EXPECT_EQ(stored().mood, "curious");

  advance(60);
  // The wellness variant stamps both nudge clocks with the same value.
  p = ok(companion::mark_wellness_nudge_and_mood(conn(), clock, "calm"));
  EXPECT_EQ(p.last_nudge_at, at(0));
  EXPECT_EQ(p.last_wellness_nudge_at, at(0));
  EXPECT_EQ(p.mood, "calm");
}

TEST_F(Adjustments, NudgeWhileRestingOnlyStoresTheRefresh) {
  set("activity_state = 'resting', activity_until = '" + at(100) + "', last_nudge_at = 'before', mood = 'sleepy'");
  advance(10);
  // While resting, the nudge itself is dropped: the nudge clock and the sleepy mood stay, and only
  // the refresh's last_seen_at reaches the database.
  const auto p = ok(companion::mark_nudge_and_mood(conn(), clock, "happy"));
  EXPECT_EQ(p.last_nudge_at, "before");
  EXPECT_EQ(p.mood, "sleepy");
  EXPECT_EQ(stored().last_seen_at, at(0));
}

TEST_F(Adjustments, NudgeFlags) {
  // Each call nudges with mood proud and returns only the milestone list, so flag handling is
  // checked apart from the rest of the nudge.
  auto flagged = [&](std::optional<std::string> flag) {
    return ok(companion::mark_nudge_and_mood_with_flag(conn(), clock, "proud", flag)).milestone_data;
  };
  const std::vector<std::string> base{"alive_1d"};
  // The flag is trimmed of spaces and tabs before it is appended after alive_1d. Repeating it adds
  // no duplicate, while a spelling with different case counts as a new entry.
  EXPECT_EQ(flagged("  celebrated_alive_7d \t"), (std::vector<std::string>{"alive_1d", "celebrated_alive_7d"}));
  EXPECT_EQ(flagged("celebrated_alive_7d"), (std::vector<std::string>{"alive_1d", "celebrated_alive_7d"}));
  EXPECT_EQ(flagged("Celebrated_alive_7d").size(), 3u);  // case-sensitive
  set("milestone_data = '[\"alive_1d\"]', mood = 'idle', last_nudge_at = ''");
  // An 81-character flag is refused while 80 characters are accepted, and a refused flag does not
  // stop the nudge from landing.
  EXPECT_EQ(flagged(std::string(81, 'x')), base);
  EXPECT_EQ(stored().mood, "proud");  // the nudge still lands
  EXPECT_EQ(stored().last_nudge_at, at(0));
  EXPECT_EQ(flagged(std::string(80, 'x')).size(), 2u);
  set("milestone_data = '[\"alive_1d\"]'");
  // Blank text, invalid UTF-8 and no flag all leave the list as it was.
  EXPECT_EQ(flagged("   "), base);
  EXPECT_EQ(flagged("mark \xff"), base);  // not UTF-8
  EXPECT_EQ(flagged(std::nullopt), base);
}

TEST_F(Adjustments, WakeFlag) {
  set("wake_pending = 1, mood = 'surprised', hunger = 80, energy = 80, bond_level = 50");
  // With the flag set, consuming it clears it in both result and store, and the mood surprised is
  // replaced by curious.
  auto p = ok(companion::consume_wake_pending(conn(), clock));
  EXPECT_FALSE(p.wake_pending);
  EXPECT_EQ(p.mood, "curious");
  EXPECT_FALSE(stored().wake_pending);

  set("mood = 'surprised'");
  // Calling again with nothing pending still succeeds and returns exactly what was stored.
  p = ok(companion::consume_wake_pending(conn(), clock));
  // Not set: only the refresh wrote, which derives the mood itself.
  EXPECT_FALSE(p.wake_pending);
  EXPECT_EQ(p, stored());
}

TEST_F(Adjustments, ForcedSleepOnDemand) {
  set("energy = 5, hunger = 40, last_hunger_at = '" + at(-100) + "'");
  // Forcing sleep keeps energy and hunger as they are, yet it restamps the hunger clock that was
  // seeded 100 s back.
  auto p = ok(companion::force_forced_sleep_now(conn(), clock));
  EXPECT_EQ(p.activity_state, "forced_sleep");
  EXPECT_EQ(p.activity_until, at(200));
  EXPECT_EQ(p.mood, "sleepy");
  EXPECT_EQ(p.energy, 5u);
  EXPECT_EQ(p.hunger, 40u);
  EXPECT_EQ(p.last_hunger_at, at(0));
  advance(50);
  p = ok(companion::force_forced_sleep_now(conn(), clock));
  EXPECT_EQ(p.activity_until, at(150));  // already asleep: not restarted
}

TEST_F(Adjustments, ChallengeOutcome) {
  struct Case {
    const char* name;
    bool success;
    uint32_t energy, energy_gain, xp_gain, bond_gain;
    uint32_t want_energy, want_xp, want_bond;
    const char* want_mood;
  };
  // Every row seeds level 1 with 0 xp, bond 50 and the listed energy. Energy is capped at 100, and
  // a bond gain is capped at 20. A success turns the mood excited once energy reaches 70 and happy
  // below that. A failure ignores the gains, takes 1 energy and sets the mood sad.
  const Case cases[] = {
      {"capped gains", true, 80, 100, 500, 0, 100, 180, 50, "excited"},
      {"reaches 70", true, 65, 5, 0, 0, 70, 0, 50, "excited"},
      {"stays 69", true, 64, 5, 0, 0, 69, 0, 50, "happy"},
      {"bond capped at 20", true, 50, 0, 10, 99, 50, 10, 70, "happy"},
      {"failure", false, 40, 30, 30, 30, 39, 0, 50, "sad"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set("activity_state = 'idle', activity_until = '', level = 1, level_xp = 0, bond_level = 50, "
        "hunger = 60, conversation_count = 4, energy = " +
        std::to_string(c.energy));
    const auto p =
        ok(companion::apply_challenge_outcome(conn(), clock, c.success, c.energy_gain, c.xp_gain, c.bond_gain));
    EXPECT_EQ(p.energy, c.want_energy);
    // Rebuilds total xp across a level-up. In the capped row, 500 xp is cut so the profile ends on
    // level 2 with 60 xp, and 60 plus the 120 spent on level 1 gives 180.
    EXPECT_EQ(p.level == 1 ? p.level_xp : p.level_xp + 120, c.want_xp);
    EXPECT_EQ(p.bond_level, c.want_bond);
    EXPECT_EQ(p.mood, c.want_mood);
    // Hunger and conversation count are outside a challenge's reach.
    EXPECT_EQ(p.hunger, 60u);
    EXPECT_EQ(p.conversation_count, 4u);
    EXPECT_EQ(p, stored());
  }
}

TEST_F(Adjustments, ChallengeFailureCanPutToSleep) {
  set("energy = 1");
  // A failure at energy 1 spends the last point and starts forced sleep.
  auto p = ok(companion::apply_challenge_outcome(conn(), clock, false, 0, 0, 0));
  EXPECT_EQ(p.energy, 0u);
  EXPECT_EQ(p.activity_state, "forced_sleep");
  EXPECT_EQ(p.mood, "sleepy");
  advance(100);
  // Unlike force_forced_sleep_now, a further failure while asleep starts the sleep period over.
  p = ok(companion::apply_challenge_outcome(conn(), clock, false, 0, 0, 0));
  EXPECT_EQ(p.activity_until, at(200));  // restarted at the current instant
}

TEST_F(Adjustments, ChallengeLandsDuringAnActivity) {
  set("activity_state = 'feeding', activity_until = '" + at(40) + "', energy = 50");
  // Unlike an interaction, a challenge still applies its energy gain during feeding and leaves the
  // activity running.
  const auto p = ok(companion::apply_challenge_outcome(conn(), clock, true, 10, 0, 0));
  EXPECT_EQ(p.energy, 60u);
  EXPECT_EQ(p.activity_state, "feeding");
}

TEST_F(Adjustments, ReactionPenalty) {
  struct Case {
    uint32_t bond;
    int32_t delta;
    std::optional<std::string> mood;
    uint32_t want_bond;
    const char* want_mood;
  };
  // The refresh derives the mood first (hunger 60, energy 90: from the bond), so a
  // refused override leaves that derived mood.
  const Case cases[] = {
      {50, -50, std::nullopt, 38, "curious"}, {5, -50, std::nullopt, 0, "idle"}, {50, 20, " Angry ", 58, "angry"},
      {97, 20, "sleepy", 100, "playful"},     {150, 0, "", 100, "playful"},      {50, -1, "CALM", 49, "calm"},
      {50, -2, "idle", 48, "idle"},           {20, 0, "curious", 20, "idle"},    {50, 0, "excited", 50, "curious"},
      {50, 0, "worried", 50, "worried"},
  };
  // The rows show the delta is limited: -50 moves bond 50 to 38 and +20 moves it to 58, and bond
  // stays between 0 and 100. Overrides are trimmed and lowercased. angry, calm, idle and worried
  // are taken as overrides, while sleepy, excited, curious and the empty string leave the derived
  // mood.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bond) + " " + std::to_string(c.delta));
    set("hunger = 60, energy = 90, last_hunger_at = '" + at(-10) + "', bond_level = " + std::to_string(c.bond));
    const auto p = ok(companion::apply_companion_reaction_penalty(conn(), clock, c.delta, c.mood));
    EXPECT_EQ(p.bond_level, c.want_bond);
    EXPECT_EQ(p.mood, c.want_mood);
    // The penalty restamps the level decay clock.
    EXPECT_EQ(p.last_level_decay_at, at(0));
    EXPECT_EQ(p.last_hunger_at, at(-10));  // hunger and energy clocks left alone
  }
}

TEST_F(Adjustments, RefreshErrorsAreReturned) {
  // With the profile row deleted, each operation's refresh fails and the error comes back instead
  // of a profile.
  ASSERT_TRUE(conn().exec("DELETE FROM voxa_profile"));
  EXPECT_FALSE(companion::register_interaction(conn(), clock, "happy"));
  EXPECT_FALSE(companion::mark_nudge_and_mood(conn(), clock, "happy"));
  EXPECT_FALSE(companion::apply_challenge_outcome(conn(), clock, true, 1, 1, 1));
  EXPECT_FALSE(companion::apply_companion_reaction_penalty(conn(), clock, 1, std::nullopt));
}

}  // namespace
