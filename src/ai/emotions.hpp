#pragma once

#include <string>
#include <string_view>

#include "models/profile.hpp"

namespace ai {

// Trimmed and lower-cased; one of the 17 message emotion ids, else "idle".
std::string normalize_emotion(std::string_view text);

// The food-reserve thresholds of emotion_from_stats, hungriest first.
inline constexpr unsigned kStatsHungerT1 = 8;
inline constexpr unsigned kStatsHungerT2 = 15;
inline constexpr unsigned kStatsHungerT3 = 20;
inline constexpr unsigned kStatsHungerT4 = 25;

// The emotion the companion's stats show: "angry", "worried", "sad", "calm" or "curious".
std::string emotion_from_stats(const models::VoxaProfile& profile);
std::string emotion_from_stats(unsigned hunger, unsigned energy);

}  // namespace ai
