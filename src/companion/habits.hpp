#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "models/clock.hpp"
#include "text/bilingual.hpp"

namespace companion {

// One topic the companion notices in what the user writes.
struct HabitTopic {
  std::string_view key;
  std::vector<std::string_view> keywords;  // in test order
  text::Bilingual sentence;
};

// One way of talking the companion notices.
struct HabitStyle {
  std::string_view memory_type;
  std::vector<std::string_view> markers;  // in test order
  double initial_score;
  double bump;
  text::Bilingual sentence;
};

inline constexpr std::string_view kHabitTopicPrefix = "habit_topic_";
inline constexpr double kHabitTopicInitialScore = 0.68;
inline constexpr double kHabitTopicBump = 0.06;

// The seven topics in their fixed order: work, emotion, coding, learning, creative,
// planning, fun.
const std::vector<HabitTopic>& habit_topics();
// The three styles in their fixed order: slang, action, empathy.
const std::vector<HabitStyle>& habit_styles();

// Topics whose keywords occur anywhere in the lower-cased text (plain substring
// search, no word boundaries), in the fixed topic order, each at most once.
std::vector<std::string_view> detect_habit_topic_keys(std::string_view text);

// Memory types of the styles whose markers occur in the lower-cased text, in order.
std::vector<std::string_view> detect_habit_style_types(std::string_view text);

// Keeps one memory fact per topic and per style found in the user's message (topics
// first); each repeat raises the fact's importance. Sentences are English only when
// `language` is exactly "en". Stops at the first database error; facts already written
// for this message stay.
base::Status remember_user_habit_memories(db::Connection& conn, const models::Clock& clock, std::string_view language,
                                          std::string_view message);

}  // namespace companion
