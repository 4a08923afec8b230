/*
 * Tests build_organic_habit_hint, which scores the latest message, up to sixty recent user texts
 * and stored memories for recurring topics, a task-versus-emotional preference and a casual tone,
 * then phrases one hint in English or Indonesian. The latest message is position 0 and the history
 * follows newest first, with weights falling as positions grow. Memories add fixed points to
 * topics. It also tests has_explicit_task_intent, a case-sensitive check for explicit requests.
 */
#include "ai/habit_hint.hpp"

#include <gtest/gtest.h>

namespace {

using models::ChatMessage;

// Builds a message with id 0 and emotion "idle"; only role and text matter to the hint.
ChatMessage msg(std::string role, std::string text) {
  return ChatMessage{0, std::move(role), std::move(text), "idle", ""};
}

models::AppConfig prefs(std::string language) {
  models::AppConfig config;
  config.language = std::move(language);
  return config;
}

// Builds the expected English hint from its three clauses in their fixed order.
std::string en(std::string topics, std::string preference, std::string tone) {
  return "Dominant recurring topics: " + topics + ". " + preference + ". " + tone +
         ". Occasionally reconnect to these topics naturally, not every reply.";
}

constexpr const char* kBalanced = "interaction preference is balanced between execution and emotional support";
constexpr const char* kTask = "interaction preference leans action-oriented";
constexpr const char* kEmotion = "interaction preference leans empathetic check-ins";
constexpr const char* kNeutral = "neutral conversational tone is common";
constexpr const char* kCasual = "casual/slang tone often appears";
constexpr const char* kNoTopic = "no dominant recurring topic yet";

TEST(HabitHint, EmptyInputsInBothLanguages) {
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "", {}, {}), en(kNoTopic, kBalanced, kNeutral));
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("id"), "", {}, {}),
            "Topik berulang dominan: belum ada topik dominan berulang. preferensi interaksi seimbang antara eksekusi "
            "dan dukungan emosional. nada percakapan netral lebih dominan. Sesekali sambungkan respons ke topik ini "
            "secara natural, jangan dipaksa di setiap balasan.");
}

// Weight is 10 for positions 0-4 and drops by one every five positions, so position 10 weighs 8,
// 15 weighs 7 and 20 weighs 6. A lean needs a margin above 8: 10 versus 0 and 17 versus 8 lean,
// while 8 versus 0 and 16 versus 8 stay balanced.
TEST(HabitHint, BalanceMarginMustExceedEight) {
  // Each text at positions 0-4 weighs 10; texts 5-9 weigh 9 ... so build totals with filler texts.
  // E = 10, T = 0: the latest message alone is emotional.
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "curhat", {}, {}), en("emotional sharing", kEmotion, kNeutral));
  // E = 8, T = 0: one emotional text at position 10 (weight 8).
  std::vector<ChatMessage> history = {msg("user", "aku lagi mikir")};
  for (int i = 0; i < 9; ++i) history.push_back(msg("user", "x"));
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "y", history, {}), en(kNoTopic, kBalanced, kNeutral));
  // T = 17, E = 8: task texts at positions 0 (weight 10) and 15 (weight 7), the emotional one at 10.
  std::vector<ChatMessage> mixed = {msg("user", "translate")};
  for (int i = 0; i < 4; ++i) mixed.push_back(msg("user", "x"));
  mixed.push_back(msg("user", "aku lagi mikir"));
  for (int i = 0; i < 9; ++i) mixed.push_back(msg("user", "x"));
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "rewrite", mixed, {}), en(kNoTopic, kTask, kNeutral));
  // T = 16 (positions 0 and 20) is not enough.
  std::vector<ChatMessage> short_of = {msg("user", "translate")};
  for (int i = 0; i < 9; ++i) short_of.push_back(msg("user", "x"));
  short_of.push_back(msg("user", "aku lagi mikir"));
  for (int i = 0; i < 9; ++i) short_of.push_back(msg("user", "x"));
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "rewrite", short_of, {}), en(kNoTopic, kBalanced, kNeutral));
}

TEST(HabitHint, LatestMessageCountsTwiceThroughItsStoredCopy) {
  // The stored copy of the latest message sits at position 1, so its 10 adds to the latest's 10.
  const std::vector<ChatMessage> history = {msg("user", "deadline besok")};
  // 20 for work; "lo" is nowhere, so the tone stays neutral.
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "deadline besok", history, {}),
            en("work/productivity", kBalanced, kNeutral));
}

// "halo" counts as casual, which shows that markers match anywhere inside words.
TEST(HabitHint, CasualMarkersAreBareSubstrings) {
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "halo", {}, {}), en(kNoTopic, kBalanced, kCasual));
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "terima kasih", {}, {}), en(kNoTopic, kBalanced, kCasual));
  // Six casual texts of weight 1 are not enough; seven are.
  auto tail_casual = [](int casual_texts) {
    std::vector<ChatMessage> history;
    for (int i = 0; i < casual_texts; ++i) history.push_back(msg("user", "bro"));
    for (int i = 0; i < 45; ++i) history.push_back(msg("user", "x"));
    return history;
  };
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "x", tail_casual(6), {}).find(kCasual), std::string::npos);
  EXPECT_NE(ai::build_organic_habit_hint(prefs("en"), "x", tail_casual(7), {}).find(kCasual), std::string::npos);
}

// With the latest message at 0, history[0] lands at position 60, outside the sixty-text window, so
// its "deadline" is not counted.
TEST(HabitHint, OnlySixtyTextsAndUserRolesInAnyCase) {
  std::vector<ChatMessage> history = {msg("user", "deadline")};
  for (int i = 0; i < 59; ++i) history.push_back(msg("user", "x"));
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "x", history, {}), en(kNoTopic, kBalanced, kNeutral));
  // Roles match ignoring case, and assistant texts are skipped, so "coding" adds nothing.
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "x", {msg("USER", "deadline"), msg("assistant", "coding")}, {}),
            en("work/productivity", kBalanced, kNeutral));
}

// Each memory adds 5 to only the first topic it matches: the second memory also names coding but
// yields only work. Indonesian memories match too.
TEST(HabitHint, MemoriesAddFiveToTheFirstMatchingTopic) {
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("en"), "x", {},
                                         {"User habit: often uses emotional sharing and reflective conversations."}),
            en("emotional sharing", kBalanced, kNeutral));
  EXPECT_EQ(ai::build_organic_habit_hint(
                prefs("en"), "x", {},
                {"User habit: frequently discusses work priorities and execution. Also asks about coding."}),
            en("work/productivity", kBalanced, kNeutral));
  EXPECT_EQ(ai::build_organic_habit_hint(prefs("id"), "x", {},
                                         {"Kebiasaan user: sering membahas kerja, prioritas, dan eksekusi."}),
            "Topik berulang dominan: kerja/produktif. preferensi interaksi seimbang antara eksekusi dan dukungan "
            "emosional. nada percakapan netral lebih dominan. Sesekali sambungkan respons ke topik ini secara "
            "natural, jangan dipaksa di setiap balasan.");
}

// Coding and work score 10 each, playful and planning 5 each. Ties are broken by topic key, and at
// most three topics are listed, so planning is dropped.
TEST(HabitHint, TopicsByCountThenKeyAtMostThree) {
  // Equal counts: coding before work; fun, planning lower.
  const std::string hint = ai::build_organic_habit_hint(
      prefs("en"), "x", {},
      {"asks about coding", "user habit: frequently discusses work", "playful interaction", "asks for schedules",
       "asks about coding", "user habit: frequently discusses work"});
  EXPECT_EQ(hint, en("coding/technical, work/productivity, playful entertainment", kBalanced, kNeutral));
}

// "buka" counts at the start but not after "ayo", upper-case "TOLONG" does not count, and a
// "/control" command does.
TEST(HabitHint, TaskIntentIsCaseSensitive) {
  EXPECT_TRUE(ai::has_explicit_task_intent("tolong buka aplikasi"));
  EXPECT_TRUE(ai::has_explicit_task_intent("buka spotify"));
  EXPECT_FALSE(ai::has_explicit_task_intent("ayo buka"));
  EXPECT_FALSE(ai::has_explicit_task_intent("TOLONG"));
  EXPECT_TRUE(ai::has_explicit_task_intent("/control open_url"));
  EXPECT_FALSE(ai::has_explicit_task_intent(""));
}

}  // namespace
