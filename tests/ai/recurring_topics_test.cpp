/*
 * Tests the recurring-topic hint, which scores fixed topic profiles over recent user messages,
 * stored memories and the user's self-description, then names up to three topics.
 * detect_recurring_topic_scores lower-cases the text and counts keyword hits, up to three per
 * text; overlapping or embedded matches count separately. It adds weight times hits into a
 * TopicScores array and saturates at the 32-bit maximum. From the cases, a user message weighs 3,
 * a memory 2 and the self-description 1, and a topic needs at least 3 to be named.
 */
#include "ai/recurring_topics.hpp"

#include <gtest/gtest.h>

namespace {

using models::ChatMessage;

// Builds a user message; id, emotion and the last field are fixed.
ChatMessage user(std::string text) {
  return ChatMessage{0, "user", std::move(text), "idle", ""};
}
ChatMessage assistant(std::string text) {
  return ChatMessage{0, "assistant", std::move(text), "idle", ""};
}

constexpr const char* kNoneEn = "No strong recurring theme yet. Keep exploring user interests and update naturally.";
constexpr const char* kNoneId = "Belum ada tema dominan yang kuat. Tetap eksplor minat user secara natural.";
constexpr const char* kTailEn =
    ". Use these themes to create varied, relevant follow-up questions and proactive invites.";
constexpr const char* kCoding =
    "Coding & Technical [{}]: user frequently asks about coding, debugging, APIs, and technical implementation";
constexpr const char* kWork = "Work & Productivity [{}]: user often discusses execution, priorities, and daily targets";

// Fills the single "{}" slot of a label template with the score.
std::string item(std::string tmpl, int score) {
  return tmpl.replace(tmpl.find("{}"), 2, std::to_string(score));
}

// Starts from a zeroed array, so each check sees one text's contribution alone.
ai::TopicScores score(std::string_view text, uint32_t weight) {
  ai::TopicScores s{};
  ai::detect_recurring_topic_scores(s, text, weight);
  return s;
}

TEST(RecurringTopics, NothingQualifies) {
  EXPECT_EQ(ai::recurring_topic_hint({}, {}, "", "en"), kNoneEn);
  EXPECT_EQ(ai::recurring_topic_hint({}, {}, "", "id"), kNoneId);
  // One memory with one keyword scores 2: not enough. Assistant messages never count.
  EXPECT_EQ(ai::recurring_topic_hint({assistant("deadline deadline project")}, {"my deadline"}, "", "en"), kNoneEn);
  // A self-description alone reaches 3 only with three keywords of one profile.
  EXPECT_EQ(ai::recurring_topic_hint({}, {}, "kerja dan meeting", "en"), kNoneEn);
  // Three keywords at weight 1 give 3, the lowest score that gets named.
  EXPECT_EQ(ai::recurring_topic_hint({}, {}, "kerja, meeting, client", "en"), item(kWork, 3) + kTailEn);
}

TEST(RecurringTopics, WorkedExamples) {
  // One hit in a user message gives 3, and two hits in one memory give 2 × 2 = 4.
  EXPECT_EQ(ai::recurring_topic_hint({user("the deadline is close")}, {}, "", "en"), item(kWork, 3) + kTailEn);
  EXPECT_EQ(ai::recurring_topic_hint({}, {"deadline for the meeting"}, "", "en"), item(kWork, 4) + kTailEn);
  EXPECT_EQ(ai::recurring_topic_hint({user("coding"), user("debug this"), user("deadline")}, {}, "", "en"),
            item(kCoding, 9) + " | " + item(kWork, 3) + kTailEn);
}

TEST(RecurringTopics, HitsPerTextAreCappedAndOverlapsCount) {
  EXPECT_EQ(score("kode coding debug error server", 3)[2], 9u);  // five hits, capped at three
  EXPECT_EQ(score("tell me jokes", 1)[6], 2u);                   // joke + jokes
  EXPECT_EQ(score("so stressed", 1)[1], 2u);                     // stress + stressed
  EXPECT_EQ(score("kerjaan", 1)[0], 2u);                         // kerja + kerjaan
  EXPECT_EQ(score("a video", 1)[5], 1u);                         // "ide" inside video
  EXPECT_EQ(score("display", 1)[6], 1u);                         // "play"
  EXPECT_EQ(score("planet", 1)[4], 1u);                          // "plan"
  EXPECT_EQ(score("DEADLINE", 1)[0], 1u);                        // lower-cased first
  // Six below the maximum, one hit at weight 10 would overflow; the sum stops at 4294967295
  // instead of wrapping.
  ai::TopicScores near_max{};
  near_max[0] = 4294967290u;
  ai::detect_recurring_topic_scores(near_max, "deadline", 10);
  EXPECT_EQ(near_max[0], 4294967295u);
}

TEST(RecurringTopics, TopThreeByScoreThenKey) {
  // coding 9, work 9, fun 6, learning 3: equal scores in key order, four qualify, three named.
  const std::vector<ChatMessage> history = {user("deadline meeting task"), user("coding debug api"), user("game music"),
                                            user("belajar")};
  const std::string hint = ai::recurring_topic_hint(history, {}, "", "en");
  // Coding comes before work at equal scores, and learning, with 3, is the fourth that qualifies
  // and is left out.
  EXPECT_EQ(hint, item(kCoding, 9) + " | " + item(kWork, 9) +
                      " | Fun & Playful [6]: user enjoys playful interactions, entertainment, songs, dance, or jokes" +
                      kTailEn);
}

TEST(RecurringTopics, OnlyTheNewest80UserMessagesAnd24Memories) {
  // The deadline message comes first, followed by 80 user messages, so it falls outside the newest
  // 80. The 80 assistant "deadline" messages add nothing.
  std::vector<ChatMessage> history = {user("deadline")};
  for (int i = 0; i < 80; ++i) {
    history.push_back(user("hello"));
    history.push_back(assistant("deadline"));
  }
  EXPECT_EQ(ai::recurring_topic_hint(history, {}, "", "en"), kNoneEn);
  history.erase(history.begin() + 1);  // now the deadline message is among the newest 80 user messages
  EXPECT_EQ(ai::recurring_topic_hint(history, {}, "", "en"), item(kWork, 3) + kTailEn);

  // The deadline memory sits at position 25 and is not read.
  std::vector<std::string> memories(24, "nothing");
  memories.push_back("deadline meeting");
  EXPECT_EQ(ai::recurring_topic_hint({}, memories, "", "en"), kNoneEn);
}

TEST(RecurringTopics, IndonesianLabels) {
  // Two hits at user weight 3 give the 6 shown in the Indonesian label.
  EXPECT_EQ(ai::recurring_topic_hint({user("lagi sedih dan capek")}, {}, "", "id"),
            "Curhat & Emosi [6]: user sering curhat, butuh empati, dan validasi emosi. Gunakan tema ini untuk membuat "
            "follow-up dan ajakan proaktif yang relevan serta bervariasi.");
}

}  // namespace
