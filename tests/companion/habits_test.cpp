/*
 * Tests the keyword detection behind habit memories and the two tables it reads. Both detectors
 * lowercase the text and look for markers as plain substrings, so words such as terror, planet and
 * hello match too. Results follow table order, not the order in which words appear in the message.
 */
#include "companion/habits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using companion::detect_habit_style_types;
using companion::detect_habit_topic_keys;
using Keys = std::vector<std::string_view>;

TEST(HabitTopics, SubstringsAfterLowercasing) {
  struct Case {
    const char* text;
    Keys want;
  };
  // The last two rows give the same keywords in opposite orders and expect the same seven keys.
  const Case cases[] = {
      {"", {}},
      {"halo apa kabar", {}},
      {"Deadline besok, aku capek banget", {"work", "emotion"}},
      {"DEBUG this", {"coding"}},
      {"terror", {"coding"}},     // contains "error"
      {"a video", {"creative"}},  // contains "ide"
      {"ideal", {"creative"}},
      {"planet", {"planning"}},  // contains "plan"
      {"fun fun fun, game!", {"fun"}},
      {"KERJA", {"work"}},
      {"to do", {"planning"}},
      {"todo", {"planning"}},
      {"video script", {"creative"}},
      {"meeting about the api, then belajar desain, jadwal, curhat, lagu",
       {"work", "emotion", "coding", "learning", "creative", "planning", "fun"}},
      {"lagu jadwal desain belajar api curhat meeting",
       {"work", "emotion", "coding", "learning", "creative", "planning", "fun"}},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_habit_topic_keys(c.text), c.want) << c.text;
}

TEST(HabitStyles, MarkersAfterLowercasing) {
  struct Case {
    const char* text;
    Keys want;
  };
  // The slang markers include lo, gak and ga followed by a space, so a ga that ends the message
  // does not count.
  const Case cases[] = {
      {"", {}},
      {"hello", {"habit_style_slang"}},                         // contains "lo"
      {"Tolong", {"habit_style_slang", "habit_style_action"}},  // "lo" inside "tolong"
      {"mau ga", {}},                                           // "ga " needs the trailing space
      {"ga mau", {"habit_style_slang"}},
      {"gak", {"habit_style_slang"}},
      {"I\u2019m feeling down", {}},  // typographic apostrophe does not match
      {"I'm feeling down", {"habit_style_empathy"}},
      {"Deadline besok, aku capek banget", {"habit_style_slang", "habit_style_empathy"}},
      {"CAN YOU help", {"habit_style_action"}},
      {"i need to vent", {"habit_style_empathy"}},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_habit_style_types(c.text), c.want) << c.text;
}

TEST(HabitTables, SentencesAndScores) {
  // Topic order in this table sets the order of detected keys and of stored rows.
  const auto& topics = companion::habit_topics();
  ASSERT_EQ(topics.size(), 7u);
  const Keys order = {"work", "emotion", "coding", "learning", "creative", "planning", "fun"};
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(topics[i].key, order[i]);
  EXPECT_EQ(topics[2].sentence.en,
            "User habit: frequently asks about coding, debugging, and technical implementation.");
  EXPECT_EQ(topics[6].sentence.id, "Kebiasaan user: suka interaksi playful seperti jokes, nyanyi, dance, dan hiburan.");
  const auto& styles = companion::habit_styles();
  ASSERT_EQ(styles.size(), 3u);
  EXPECT_EQ(styles[0].memory_type, "habit_style_slang");
  // The style starting scores differ by 0.01, and the empathy row bumps by 0.05 per repeat.
  EXPECT_DOUBLE_EQ(styles[0].initial_score, 0.62);
  EXPECT_DOUBLE_EQ(styles[1].initial_score, 0.63);
  EXPECT_DOUBLE_EQ(styles[2].initial_score, 0.64);
  EXPECT_DOUBLE_EQ(styles[2].bump, 0.05);
}

}  // namespace
