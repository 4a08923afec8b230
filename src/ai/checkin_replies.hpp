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

// Each builder speaks English when `english` is set, Indonesian otherwise. The
// two languages have their own keyword lists and sentence orders, so each has a
// whole table of its own and one logic reads either.

// The time of day as a phrase ("this morning", "jam 9.05 ini"), chosen by the seed.
std::string now_phrase(bool english, std::string_view seed, const models::Clock& clock);

// The newest message whose role is "assistant" (ASCII case ignored).
const models::ChatMessage* latest_assistant_message(const std::vector<models::ChatMessage>& history);

std::optional<AiOutput> smalltalk_checkin_reply(bool english, std::string_view prefix, std::string_view user_name,
                                                std::string_view companion_name, const models::VoxaProfile& profile,
                                                std::string_view lowered, const models::Clock& clock);

std::optional<AiOutput> continuation_reply(bool english, std::string_view prefix, std::string_view user_name,
                                           uint32_t hunger, uint32_t energy,
                                           const std::vector<models::ChatMessage>& history, std::string_view lowered);

std::string generic_reply(bool english, std::string_view prefix, std::string_view user_name,
                          const models::VoxaProfile& profile, std::string_view lowered, const models::Clock& clock);

}  // namespace ai
