#pragma once

#include <optional>
#include <string>

#include "shell/env.hpp"

namespace ai {

// The hosted-model, voice and key settings, read once at start-up.
// Every present value is non-empty and trimmed.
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

  // Reads each field's chain of variables; the first value left after trimming wins.
  static AiConfig from_env();
  static AiConfig from_env(const shell::EnvLookup& lookup);

  bool operator==(const AiConfig&) const = default;
};

// Absent stays absent; otherwise trimmed of Unicode white space, absent when empty.
std::optional<std::string> non_empty(const std::optional<std::string>& value);

}  // namespace ai
