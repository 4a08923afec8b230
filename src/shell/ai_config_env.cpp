/*
 * Builds an AiConfig from environment lookups: each field reads its chain of variable names in
 * order, and the first value that is set, valid UTF-8 and not blank after trimming wins. A field
 * with no such value keeps the AiConfig default, or stays absent for the keys and voices. The
 * no-argument form reads the process environment.
 */
#include "shell/ai_config_env.hpp"

#include <initializer_list>
#include <string_view>

#include "text/text.hpp"

namespace shell {

// Trims with text::trim: "  gpt-4o " gives "gpt-4o", while "   " or "" gives nullopt, so a blank
// setting counts the same as an unset one.
std::optional<std::string> non_empty(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::string_view trimmed = text::trim(*value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

namespace {

// The first variable of the chain that is set, valid UTF-8 and not blank.
std::optional<std::string> first_of(const EnvLookup& lookup, std::initializer_list<std::string_view> chain) {
  for (const std::string_view name : chain) {
    auto value = lookup(name);
    // A value that is not valid UTF-8 is skipped rather than refused, so the next name in the
    // chain still gets its chance.
    if (!value || !text::is_valid_utf8(*value)) continue;
    if (auto kept = non_empty(value)) return kept;
  }
  return std::nullopt;
}

}  // namespace

ai::AiConfig ai_config_from_env() {
  return ai_config_from_env(process_env());
}

ai::AiConfig ai_config_from_env(const EnvLookup& lookup) {
  ai::AiConfig config;
  // The key has no default; it stays nullopt when none of the three names gives a value.
  config.openai_api_key = first_of(lookup, {"OPENAI_API_KEY", "KESTO_OPENAI_API_KEY", "VOXA_OPENAI_API_KEY"});
  if (auto v = first_of(lookup, {"KESTO_LLM_MODEL", "VOXA_LLM_MODEL"})) config.llm_model = std::move(*v);
  if (auto v = first_of(lookup, {"KESTO_IMAGE_MODEL", "VOXA_IMAGE_MODEL"})) config.image_model = std::move(*v);
  if (auto v = first_of(lookup, {"KESTO_TTS_PROVIDER", "VOXA_TTS_PROVIDER"})) config.tts_provider = std::move(*v);
  // Lowered after the override and also when the default stands, so "OpenAI" from the environment
  // is stored as "openai".
  config.tts_provider = text::to_lower(config.tts_provider);
  if (auto v = first_of(lookup, {"KESTO_TTS_MODEL", "VOXA_TTS_MODEL"})) config.tts_model = std::move(*v);
  // The voice has no default: absent unless one of the two names gives a value.
  config.tts_voice = first_of(lookup, {"KESTO_TTS_VOICE", "VOXA_TTS_VOICE"});
  config.google_tts_api_key =
      first_of(lookup, {"GOOGLE_TTS_API_KEY", "KESTO_GOOGLE_TTS_API_KEY", "VOXA_GOOGLE_TTS_API_KEY"});
  config.google_tts_voice = first_of(lookup, {"GOOGLE_TTS_VOICE", "KESTO_GOOGLE_TTS_VOICE", "VOXA_GOOGLE_TTS_VOICE"});
  if (auto v = first_of(lookup, {"KESTO_STT_MODEL", "VOXA_STT_MODEL"})) config.stt_model = std::move(*v);
  return config;
}

}  // namespace shell
