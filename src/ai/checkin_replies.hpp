#pragma once

// The local builders that look past one sentence: the check-in answers (from the
// profile), the follow-through on a short confirmation (from the history) and
// the generic reply (with a time-aware closer). Pure apart from the clock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_output.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"

namespace ai {

// Food bands of the check-in on the food reserve: at most 25 hungriest, up to 60
// still a bit hungry, above that fed. The figure said is 100 - hunger.
inline constexpr uint32_t kCheckinHungriestMax = 25;
inline constexpr uint32_t kCheckinPeckishMax = 60;

std::string now_phrase_en(std::string_view seed, const models::Clock& clock);
std::string now_phrase_id(std::string_view seed, const models::Clock& clock);

// The newest message whose role is "assistant" (ASCII case ignored).
const models::ChatMessage* latest_assistant_message(const std::vector<models::ChatMessage>& history);

std::optional<AiOutput> smalltalk_checkin_reply_en(std::string_view prefix, std::string_view user_name,
                                                   std::string_view companion_name,
                                                   const models::VoxaProfile& profile, std::string_view lowered,
                                                   const models::Clock& clock);
std::optional<AiOutput> smalltalk_checkin_reply_id(std::string_view prefix, std::string_view user_name,
                                                   std::string_view companion_name,
                                                   const models::VoxaProfile& profile, std::string_view lowered,
                                                   const models::Clock& clock);

std::optional<AiOutput> continuation_reply_en(std::string_view prefix, std::string_view user_name, uint32_t hunger,
                                              uint32_t energy, const std::vector<models::ChatMessage>& history,
                                              std::string_view lowered);
std::optional<AiOutput> continuation_reply_id(std::string_view prefix, std::string_view user_name, uint32_t hunger,
                                              uint32_t energy, const std::vector<models::ChatMessage>& history,
                                              std::string_view lowered);

std::string generic_reply_en(std::string_view prefix, std::string_view user_name, const models::VoxaProfile& profile,
                             std::string_view lowered, const models::Clock& clock);
std::string generic_reply_id(std::string_view prefix, std::string_view user_name, const models::VoxaProfile& profile,
                             std::string_view lowered, const models::Clock& clock);

}  // namespace ai
