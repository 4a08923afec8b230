#pragma once

// Which long-term themes the user keeps coming back to, scored by keyword hits
// in the recent user messages, the important memories and the self-description.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/records.hpp"

namespace ai {

// One counter per topic profile, in the table order work, emotion, coding,
// learning, planning, creative, fun.
using TopicScores = std::array<uint32_t, 7>;

// Adds one text's hits: per profile, min(distinct keywords found, 3) x weight,
// on the lower-cased text; additions saturate.
void detect_recurring_topic_scores(TopicScores& scores, std::string_view text, uint32_t weight);

// The prompt line: up to three themes scoring at least 3, or the "no strong
// theme" sentence. `user_about` is the self-description ("" when absent).
std::string recurring_topic_hint(const std::vector<models::ChatMessage>& history,
                                 const std::vector<std::string>& memories, std::string_view user_about,
                                 std::string_view language);

}  // namespace ai
