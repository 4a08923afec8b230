/*
 * Tests the preference normalisers. Each trims and lowercases its input and maps it onto its own
 * set of ids, and text it does not know falls to a fixed default. The emotion checks and
 * voice_profile_label show that matching is exact and case-sensitive for is_message_emotion and
 * the label, while normalize_message_emotion first trims and lowercases.
 */
#include "models/preferences.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Normalisers, Language) {
  // Trimming covers a non-breaking space (U+00A0) as well as tabs. Anything else becomes "id",
  // including empty text and "e n".
  for (const char* en : {"en", " EN ", "En", "\u00a0en\t"}) EXPECT_EQ(models::normalize_language(en), "en") << en;
  for (const char* id : {"fr", "", "english", "id", "e n"}) EXPECT_EQ(models::normalize_language(id), "id") << id;
}

TEST(Normalisers, VoiceProfile) {
  struct Case {
    const char *in, *out;
  } cases[] = {{"Calm", "robot_f2"},       {"ROBOT_M2", "robot_m2"}, {"robot_f3", "robot_f1"},
               {" robot_x1 ", "robot_x1"}, {"", "robot_f1"},         {"robot_f2", "robot_f2"}};
  for (const auto& c : cases) EXPECT_EQ(models::normalize_voice_profile(c.in), c.out) << c.in;
}

TEST(Normalisers, Styles) {
  struct Case {
    const char *in, *out;
  } personality[] = {{"Supportive", "heart"}, {"focused", "work"}, {"chill", "balance"}, {"balance", "balance"},
                     {" PLAYFUL ", "heart"},  {"Work", "work"},    {"heart", "heart"}},
    communication[] = {{"FORMAL", "formal"}, {"gaul", "casual"}, {" slang", "slang"}, {"", "casual"}};
  for (const auto& c : personality) EXPECT_EQ(models::normalize_personality_style(c.in), c.out) << c.in;
  for (const auto& c : communication) EXPECT_EQ(models::normalize_communication_style(c.in), c.out) << c.in;
}

// There are 17 emotion ids. Unknown and empty input both give idle.
TEST(Emotions, SeventeenIdsAndIdleOtherwise) {
  EXPECT_EQ(models::kMessageEmotions.size(), 17u);
  EXPECT_TRUE(models::is_message_emotion("proud"));
  EXPECT_FALSE(models::is_message_emotion("blink"));
  EXPECT_FALSE(models::is_message_emotion("Happy"));
  EXPECT_EQ(models::normalize_message_emotion(" HAPPY "), "happy");
  EXPECT_EQ(models::normalize_message_emotion("blink"), "idle");
  EXPECT_EQ(models::normalize_message_emotion(""), "idle");
}

// An uppercase language falls to the generic "id" label, as any language other than en does. Under
// en, an uppercase profile gives the generic English label.
TEST(VoiceProfileLabel, ExactLanguageAndProfile) {
  EXPECT_EQ(models::voice_profile_label("en", "robot_x1"), "Robot Neutral (tiny playful)");
  EXPECT_EQ(models::voice_profile_label("id", "robot_m2"), "Robot Pria B (aktif & seru)");
  EXPECT_EQ(models::voice_profile_label("id", "mystery"), "Suara Robot");
  EXPECT_EQ(models::voice_profile_label("en", "mystery"), "Robot Voice");
  EXPECT_EQ(models::voice_profile_label("EN", "robot_f1"), "Suara Robot");
  EXPECT_EQ(models::voice_profile_label("en", "ROBOT_F1"), "Robot Voice");
  EXPECT_EQ(models::voice_profile_label("fr", "robot_f1"), "Suara Robot");
}

}  // namespace
