/*
 * Maps free-form preference texts onto the fixed ids in preferences.hpp. Each normaliser trims and
 * lower-cases through text::trim_lower, compares the whole text and falls back to a default id.
 * voice_profile_label turns a profile id into the display name of the chosen language column.
 */
#include "models/preferences.hpp"

#include <algorithm>

#include "text/text.hpp"

namespace models {

std::string normalize_language(std::string_view value) {
  return text::trim_lower(value) == "en" ? "en" : "id";
}

std::string normalize_voice_profile(std::string_view value) {
  const std::string v = text::trim_lower(value);
  if (std::find(kVoiceProfiles.begin(), kVoiceProfiles.end(), v) != kVoiceProfiles.end()) return v;
  // "calm" is not a profile id, so it gets past the lookup above and is mapped here.
  if (v == "calm") return "robot_f2";
  return "robot_f1";
}

std::string normalize_personality_style(std::string_view value) {
  const std::string v = text::trim_lower(value);
  if (v == "work" || v == "focused") return "work";
  if (v == "heart" || v == "playful" || v == "supportive") return "heart";
  return "balance";
}

std::string normalize_communication_style(std::string_view value) {
  const std::string v = text::trim_lower(value);
  if (v == "slang") return "slang";
  if (v == "formal") return "formal";
  return "casual";
}

bool is_message_emotion(std::string_view value) {
  return std::find(kMessageEmotions.begin(), kMessageEmotions.end(), value) != kMessageEmotions.end();
}

std::string normalize_message_emotion(std::string_view value) {
  // is_message_emotion compares exactly, so normalising first lets " Happy " become "happy".
  std::string v = text::trim_lower(value);
  return is_message_emotion(v) ? v : std::string("idle");
}

std::string_view voice_profile_label(std::string_view language, std::string_view voice_profile) {
  struct Row {
    std::string_view profile, en, id;
  };
  // The returned views point into these static literals, so they stay valid after the call.
  static constexpr Row kRows[] = {
      {"robot_f1", "Robot Female A (cute & cheerful)", "Robot Wanita A (imut & gembira)"},
      {"robot_f2", "Robot Female B (soft & sweet)", "Robot Wanita B (lembut & manis)"},
      {"robot_m1", "Robot Male A (warm & friendly)", "Robot Pria A (hangat & ramah)"},
      {"robot_m2", "Robot Male B (playful & energetic)", "Robot Pria B (aktif & seru)"},
      {"robot_x1", "Robot Neutral (tiny playful)", "Robot Netral (kecil & playful)"},
  };
  // The language is neither trimmed nor lower-cased, so "EN" takes this fallback.
  if (language != "en" && language != "id") return "Suara Robot";
  const bool en = language == "en";
  for (const Row& row : kRows) {
    if (row.profile == voice_profile) return en ? row.en : row.id;
  }
  return en ? "Robot Voice" : "Suara Robot";
}

}  // namespace models
