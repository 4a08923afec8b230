#pragma once

// The organic habit hint: the user's dominant topics, whether they lean towards
// tasks or feelings, and whether their tone is casual, weighed by recency.

#include <string>
#include <string_view>
#include <vector>

#include "models/records.hpp"

namespace ai {

// True when the text holds one of the task phrases. Case-sensitive: callers
// pass lower-cased text.
bool has_explicit_task_intent(std::string_view text);

// Only `language` of the preferences is read. `history` already ends with the
// stored copy of the latest message.
std::string build_organic_habit_hint(const models::AppConfig& preferences, std::string_view message,
                                     const std::vector<models::ChatMessage>& history,
                                     const std::vector<std::string>& memories);

}  // namespace ai
