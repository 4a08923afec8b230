/*
 * Stores what one user message reveals as memory facts. Each detected topic and each detected
 * style is written through db::upsert_memory_fact, using the sentence for the chosen language; all
 * topics are written before any style. The first failed write returns its status at once.
 */
#include <algorithm>
#include <string>

#include "companion/habits.hpp"
#include "db/messages.hpp"

namespace companion {

base::Status remember_user_habit_memories(db::Connection& conn, const models::Clock& clock, std::string_view language,
                                          std::string_view message) {
  const bool english = language == "en";
  // Each detected key is matched back to its table entry to find its sentence; the stored memory
  // type is kHabitTopicPrefix followed by the key.
  for (std::string_view key : detect_habit_topic_keys(message)) {
    for (const auto& topic : habit_topics()) {
      if (topic.key != key) continue;
      const std::string memory_type = std::string(kHabitTopicPrefix) + std::string(key);
      if (auto done = db::upsert_memory_fact(conn, clock, memory_type, topic.sentence.in(english),
                                             kHabitTopicInitialScore, kHabitTopicBump);
          !done) {
        return done;
      }
    }
  }
  const auto styles = detect_habit_style_types(message);
  for (const auto& style : habit_styles()) {
    if (std::find(styles.begin(), styles.end(), style.memory_type) == styles.end()) continue;
    if (auto done = db::upsert_memory_fact(conn, clock, style.memory_type, style.sentence.in(english),
                                           style.initial_score, style.bump);
        !done) {
      return done;
    }
  }
  return {};
}

}  // namespace companion
