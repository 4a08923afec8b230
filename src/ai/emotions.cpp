/*
 * Maps message text, or the companion's hunger and energy, to an emotion id. The stats check runs
 * from the hungriest band up and returns the first band that holds. For example, hunger 12 with
 * energy 50 skips the second rule (energy is not below 21) and lands on "worried".
 */
#include "ai/emotions.hpp"

#include "models/preferences.hpp"

namespace ai {

std::string normalize_emotion(std::string_view text) {
  return models::normalize_message_emotion(text);
}

std::string emotion_from_stats(unsigned hunger, unsigned energy) {
  if (hunger <= kStatsHungerT1) return "angry";
  if (hunger <= kStatsHungerT2 && energy < 21) return "angry";
  if (hunger <= kStatsHungerT3) return "worried";
  if (hunger <= kStatsHungerT4) return "sad";
  if (energy < 31) return "calm";
  return "curious";
}

std::string emotion_from_stats(const models::VoxaProfile& profile) {
  return emotion_from_stats(profile.hunger, profile.energy);
}

}  // namespace ai
