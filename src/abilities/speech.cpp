#include "abilities/speech.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "abilities/speech_sanitizer.hpp"
#include "base/log.hpp"
#include "net/json_body.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace abilities {

namespace {

models::SpeechAudioPayload audio(std::string base64) {
  return models::SpeechAudioPayload{std::move(base64), std::string(kSpeechMimeType)};
}

std::string openai_speech_body(std::string_view model, std::string_view voice, std::string_view text,
                               const std::optional<std::string>& instructions) {
  nlohmann::json body = {
      {"format", "mp3"}, {"input", std::string(text)}, {"model", std::string(model)}, {"voice", std::string(voice)}};
  if (instructions) body["instructions"] = *instructions;
  return net::dump_sorted(body);
}

}  // namespace

std::string google_tts_body(const GoogleVoiceSelection& voice, std::string_view text) {
  const nlohmann::json body = {
      {"audioConfig",
       {{"audioEncoding", "MP3"},
        {"pitch", static_cast<double>(voice.pitch)},
        {"speakingRate", static_cast<double>(voice.speaking_rate)}}},
      {"input", {{"text", std::string(text)}}},
      {"voice", {{"languageCode", voice.language_code}, {"name", voice.name}, {"ssmlGender", voice.ssml_gender}}},
  };
  return net::dump_sorted(body);
}

base::Result<models::SpeechAudioPayload> synthesize_speech_google_base64(
    const SpeechServices& services, std::string_view api_key, const std::optional<std::string>& voice_override,
    std::string_view text, std::string_view language, std::string_view voice_profile) {
  const GoogleVoiceSelection voice = map_google_voice_profile(language, voice_profile, voice_override);
  const net::Request request =
      net::post_json(services.google_base_url + "/v1/text:synthesize", google_tts_body(voice, text),
                     {net::Header{"X-Goog-Api-Key", std::string(api_key), true}});
  const net::Response response = TRY(services.http.send(request));
  if (!response.ok()) {
    return base::fail(
        base::ErrorKind::status,
        net::redact_secrets(
            fmt::format("google_tts status={} body={}", net::status_text(response.status), response.body), request));
  }
  const nlohmann::json reply = TRY(net::parse_json_body(response));
  if (!reply.is_object()) return base::fail(base::ErrorKind::decode, "error decoding response body: not an object");
  const auto content = reply.find("audioContent");
  if (content != reply.end() && !content->is_null() && !content->is_string()) {
    return base::fail(base::ErrorKind::decode, "error decoding response body: `audioContent` is not text");
  }
  if (content == reply.end() || content->is_null() || text::is_blank(content->get_ref<const std::string&>())) {
    return base::fail(base::ErrorKind::decode, "google_tts missing audioContent");
  }
  return audio(content->get<std::string>());
}

base::Result<models::SpeechAudioPayload> synthesize_speech_openai_base64(
    const SpeechServices& services, const ai::AiConfig& config, std::string_view api_key, std::string_view text,
    std::string_view language, std::string_view voice_profile) {
  const std::string voice = map_openai_voice_profile(voice_profile, config.tts_voice);
  const std::string url = services.openai_base_url + "/v1/audio/speech";
  const net::Request first = net::post_json(
      url, openai_speech_body(config.tts_model, voice, text, tts_style_instructions(language, voice_profile)),
      {net::bearer(api_key)});
  const net::Response response = TRY(services.http.send(first));
  if (response.ok()) return audio(text::base64_encode(response.raw_body));
  if (response.status != 400) {
    return base::fail(
        base::ErrorKind::status,
        net::redact_secrets(fmt::format("status={} body={}", net::status_text(response.status), response.body), first));
  }
  // A bad request: once more without the style instructions, in the plainest
  // voice.
  const net::Request retry =
      net::post_json(url, openai_speech_body(config.tts_model, "alloy", text, std::nullopt), {net::bearer(api_key)});
  const net::Response second = TRY(services.http.send(retry));
  if (second.ok()) return audio(text::base64_encode(second.raw_body));
  return base::fail(base::ErrorKind::status,
                    net::redact_secrets(fmt::format("status={} body={}; retry_status={} retry_body={}",
                                                    net::status_text(response.status), response.body,
                                                    net::status_text(second.status), second.body),
                                        retry));
}

base::Result<std::optional<models::SpeechAudioPayload>> synthesize_speech_base64(const SpeechServices& services,
                                                                                 const ai::AiConfig& config,
                                                                                 std::string_view text,
                                                                                 std::string_view language,
                                                                                 std::string_view voice_profile) {
  if (config.tts_provider == "google") {
    if (config.google_tts_api_key) {
      return TRY(synthesize_speech_google_base64(services, *config.google_tts_api_key, config.google_tts_voice, text,
                                                 language, voice_profile));
    }
    if (!config.openai_api_key) return std::optional<models::SpeechAudioPayload>();
    base::warn("Google TTS unavailable, fallback to OpenAI TTS");
  } else if (!config.openai_api_key) {
    return std::optional<models::SpeechAudioPayload>();
  }
  return TRY(synthesize_speech_openai_base64(services, config, *config.openai_api_key, text, language, voice_profile));
}

base::Result<models::SpeechAudioPayload> synthesize_speech(const SpeechServices& services, const ai::AiConfig& config,
                                                           std::string_view text, std::string_view language,
                                                           std::string_view voice_profile) {
  const std::string_view trimmed = text::trim(text);
  if (trimmed.empty()) return base::fail(base::ErrorKind::invalid, "text cannot be empty");
  const std::string spoken = sanitize_tts_input(trimmed, language);
  auto outcome = TRY(synthesize_speech_base64(services, config, spoken, language, voice_profile));
  if (!outcome) return base::fail(base::ErrorKind::not_found, "cloud tts unavailable");
  return std::move(*outcome);
}

}  // namespace abilities
