/*
 * Tests the keyword detectors for English and Indonesian chat text: the user's emotional signal,
 * the intent to cheer the assistant up, yes/no intents for venting, affection and entertainment,
 * short confirmations, and the emotion a mood-support reply aims for. Each detector is a free
 * function on a string, checked case by case against a table.
 */
#include "ai/detectors.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Detectors, EmotionalSignalAndMoodSupport) {
  struct Case {
    std::string text;
    std::optional<std::string> signal, support;
  };
  // Matching ignores case and uses substrings ("sadly" gives sad), but a typographic apostrophe
  // does not match. A negation gives no signal, and sad wins over a happy word in the same text.
  // Comforting words like "Jangan sedih" count as support, not as the user's own signal.
  const Case cases[] = {
      {"I'm sad today", "sad", {}},
      {"I\u2019m sad today", {}, {}},  // a typographic apostrophe is not the phrase's
      {"Aku sedih tapi juga senang", "sad", {}},
      {"aku tidak sedih", {}, {}},
      {"aku sedih banget", "sad", {}},
      {"I am sadly late", "sad", {}},
      {"I AM TIRED", "sleepy", {}},
      {"gw kesel", "angry", {}},
      {"Jangan sedih ya", {}, "sad"},
      {"Semangat ya Tavizo!", {}, "general"},
      {"It's okay, calm down", {}, "angry"},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ai::detect_user_emotional_signal(c.text), c.signal) << c.text;
    EXPECT_EQ(ai::detect_mood_support_intent(c.text), c.support) << c.text;
  }
}

TEST(Detectors, YesNoIntents) {
  EXPECT_TRUE(ai::detect_venting_intent("I feel STUCK"));
  EXPECT_TRUE(ai::detect_affection_intent("I love you"));
  EXPECT_TRUE(ai::detect_entertainment_intent("aku bosan nih"));
  // The empty string and a neutral greeting must both give false for all three intents.
  for (const std::string_view empty : {"", "hello"}) {
    EXPECT_FALSE(ai::detect_venting_intent(empty));
    EXPECT_FALSE(ai::detect_affection_intent(empty));
    EXPECT_FALSE(ai::detect_entertainment_intent(empty));
  }
}

TEST(Detectors, ShortConfirmation) {
  struct Case {
    std::string text;
    bool want;
  };
  // The trimmed text must hold a confirming substring and be at most 18 characters long: the same
  // "ok" run passes at 18 and fails at 19.
  const Case cases[] = {
      {"  OK  ", true},
      {" iya ", true},
      {"sayang", true},                      // holds "ya"
      {"book", true},                        // holds "ok"
      {"ok that sounds good to me", false},  // more than 18 characters
      {"okkkkkkkkkkkkkkkkk", true},          // exactly 18
      {"okkkkkkkkkkkkkkkkkk", false},        // 19
      {"   ", false},
      {"hmm", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ai::is_short_confirmation(c.text), c.want) << c.text;
}

TEST(Detectors, MoodSupportTargetEmotion) {
  // Only exact lower-case "sleepy" and "worried" map to "calm"; anything else, the empty string
  // included, gives "happy".
  EXPECT_EQ(ai::mood_support_target_emotion("sleepy"), "calm");
  EXPECT_EQ(ai::mood_support_target_emotion("worried"), "calm");
  EXPECT_EQ(ai::mood_support_target_emotion("Sleepy"), "happy");
  EXPECT_EQ(ai::mood_support_target_emotion(""), "happy");
  EXPECT_EQ(ai::mood_support_target_emotion("sad"), "happy");
}

}  // namespace
