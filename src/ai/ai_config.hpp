#pragma once

#include <optional>
#include <string>

namespace ai {

// The hosted-model, voice and key settings, read once at start-up (the shell's
// `shell::ai_config_from_env` fills it). Every present value is non-empty and trimmed.
struct AiConfig {
  std::optional<std::string> openai_api_key;
  std::string llm_model = "gpt-4.1-mini";
  std::string image_model = "gpt-image-1";
  std::string tts_provider = "openai";  // always lower case
  std::string tts_model = "gpt-4o-mini-tts";
  std::optional<std::string> tts_voice;
  std::optional<std::string> google_tts_api_key;
  std::optional<std::string> google_tts_voice;
  std::string stt_model = "whisper-1";

  bool operator==(const AiConfig&) const = default;
};

}  // namespace ai
