#pragma once

// How the companion sounds: the Google voice for a language and voice profile
// (with the voice-name override setting), and the OpenAI voice and the style
// instructions that go with every first OpenAI speech request.

#include <optional>
#include <string>
#include <string_view>

namespace abilities {

struct GoogleVoiceSelection {
  std::string language_code;  // "en-US" or "id-ID"
  std::string name;
  std::string ssml_gender;  // "FEMALE" or "MALE"
  float speaking_rate = 1.0f;
  float pitch = 0.0f;

  bool operator==(const GoogleVoiceSelection&) const = default;
};

// English only for a language of exactly "en"; a profile other than the five
// ids (compared whole, case-sensitively) takes the default row. `override_name`
// is the trimmed setting, absent when empty. Only the name can be overridden.
GoogleVoiceSelection map_google_voice_profile(std::string_view language, std::string_view voice_profile,
                                              const std::optional<std::string>& override_name);

// The configured voice for every profile, else the profile's own.
std::string map_openai_voice_profile(std::string_view voice_profile, const std::optional<std::string>& tts_voice);

// The base paragraph of the language ("id": Indonesian, anything else:
// English) followed directly by the sentence of the language family ("id",
// "en", any other) and the profile.
std::string tts_style_instructions(std::string_view language, std::string_view voice_profile);

}  // namespace abilities
