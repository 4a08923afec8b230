/*
 * Turns chat text into MP3 speech through Google Cloud Text-to-Speech or the OpenAI speech
 * endpoint and hands back base64 audio tagged with kSpeechMimeType. synthesize_speech trims and
 * sanitises the text. synthesize_speech_base64 then picks the provider: Google when it is chosen
 * and has a key, else OpenAI when an OpenAI key exists, else nothing, which synthesize_speech
 * reports as not found. Google answers with base64 inside JSON. OpenAI answers with raw bytes,
 * which audio_of checks are audio and encodes. Status and not-audio errors quote the reply only
 * after net::redact_secrets has removed the request's secrets.
 */
#include "abilities/speech.hpp"

#include <fmt/format.h>

#include <cctype>
#include <chrono>
#include <nlohmann/json.hpp>

#include "abilities/speech_sanitizer.hpp"
#include "base/log.hpp"
#include "net/json_body.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace abilities {

namespace {

// Every payload carries the same MIME type, matching the MP3 format both request bodies ask for.
models::SpeechAudioPayload audio(std::string base64) {
  return models::SpeechAudioPayload{std::move(base64), std::string(kSpeechMimeType)};
}

std::string openai_speech_body(std::string_view model, std::string_view voice, std::string_view text,
                               const std::optional<std::string>& instructions) {
  nlohmann::json body = {{"input", std::string(text)},
                         {"model", std::string(model)},
                         {"response_format", "mp3"},
                         {"voice", std::string(voice)}};
  // Style instructions are sent only when there are some; the retry request leaves them out.
  if (instructions) body["instructions"] = *instructions;
  return net::dump_sorted(body);
}

net::Request speech_request(const SpeechServices& services, std::string url, std::string body, net::Header key,
                            std::chrono::steady_clock::time_point deadline) {
  net::Request request =
      net::post_json(std::move(url), std::move(body), {std::move(key), net::Header{"User-Agent", services.user_agent}});
  request.deadline = deadline;
  // The OpenAI reply is the audio itself, so the plain audio size limit applies, unlike the Google
  // request.
  request.max_body_bytes = net::kMaxAudioBodyBytes;
  return request;
}

std::string lowered_ascii(std::string_view s) {
  std::string out(s);
  // Byte-wise ASCII folding, which is enough for a MIME type.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A 2xx answer of the speech interface is taken as audio unless it says or
// shows otherwise: a declared type other than audio or plain bytes, or (with
// no type) a body that is a JSON document. An empty body stays empty audio.
base::Result<models::SpeechAudioPayload> audio_of(const net::Response& response, const net::Request& request) {
  std::string what;
  if (const auto declared = response.header("Content-Type"); declared && !text::is_blank(*declared)) {
    // Only the type before any parameters counts, so "Audio/MPEG; charset=x" becomes "audio/mpeg"
    // and passes.
    std::string type = lowered_ascii(text::trim(std::string_view(*declared).substr(0, declared->find(';'))));
    if (!type.starts_with("audio/") && type != "application/octet-stream") what = std::move(type);
  } else if (const std::string_view body = text::trim(response.body);
             (body.starts_with('{') || body.starts_with('[')) && nlohmann::json::accept(body)) {
    // Without a declared type, a body that opens with { or [ and parses whole as JSON is treated
    // as an error reply rather than audio.
    what = "JSON";
  }
  // The base64 is made from raw_body, the bytes as received, while the checks above read body.
  if (what.empty()) return audio(text::base64_encode(response.raw_body));
  // The message names what was found, such as "application/json" or "JSON", and quotes at most 300
  // characters of the body.
  return base::fail(
      base::ErrorKind::decode,
      net::redact_secrets(fmt::format("{} ({}): {}", kNotAudio, what, text::take_chars(response.body, 300)), request));
}

}  // namespace

std::string google_tts_body(const GoogleVoiceSelection& voice, std::string_view text) {
  // Pitch and speaking rate go out as JSON numbers; the MP3 encoding matches kSpeechMimeType.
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
  // voice_override, when set, goes to the mapping together with the language and the profile.
  const GoogleVoiceSelection voice = map_google_voice_profile(language, voice_profile, voice_override);
  net::Request request = net::post_json(
      services.google_base_url + "/v1/text:synthesize", google_tts_body(voice, text),
      {net::Header{"X-Goog-Api-Key", std::string(api_key), true}, net::Header{"User-Agent", services.user_agent}});
  request.deadline = net::deadline_in(net::kServiceDeadline);
  // Base64 of up to 16 MiB of audio, inside its JSON.
  request.max_body_bytes = net::kMaxAudioBodyBytes / 3 * 4 + (1u << 20);
  // A transport failure returns at once through TRY; a non-2xx status becomes a status error that
  // quotes the body.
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
  // A present audioContent that is neither null nor a string is a shape error. It is checked
  // first, so get_ref below only ever sees a string.
  if (content != reply.end() && !content->is_null() && !content->is_string()) {
    return base::fail(base::ErrorKind::decode, "error decoding response body: `audioContent` is not text");
  }
  // Missing, null or blank audio counts as no audio; otherwise the base64 text is passed on as
  // given.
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
  // The retry has what is left of the call's deadline.
  const auto deadline = net::deadline_in(net::kServiceDeadline);
  const net::Request first = speech_request(
      services, url, openai_speech_body(config.tts_model, voice, text, tts_style_instructions(language, voice_profile)),
      net::bearer(api_key), deadline);
  const net::Response response = TRY(services.http.send(first));
  if (response.ok()) return audio_of(response, first);
  // Only a 400 earns a retry; any other status fails with that status and body.
  if (response.status != 400) {
    return base::fail(
        base::ErrorKind::status,
        net::redact_secrets(fmt::format("status={} body={}", net::status_text(response.status), response.body), first));
  }
  // A bad request: once more without the style instructions, in the plainest
  // voice.
  const net::Request retry = speech_request(
      services, url, openai_speech_body(config.tts_model, "alloy", text, std::nullopt), net::bearer(api_key), deadline);
  const net::Response second = TRY(services.http.send(retry));
  if (second.ok()) return audio_of(second, retry);
  // Both failures are reported: the first status and body, then the retry's.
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
  // Google chosen without a key falls back to OpenAI with a warning. An error from a keyed Google
  // call is returned as it is and is not tried again on OpenAI.
  if (config.tts_provider == "google") {
    if (config.google_tts_api_key) {
      return TRY(synthesize_speech_google_base64(services, *config.google_tts_api_key, config.google_tts_voice, text,
                                                 language, voice_profile));
    }
    // With no key for either service, the answer is empty rather than an error.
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
  // Blank text is refused before any request is made.
  if (trimmed.empty()) return base::fail(base::ErrorKind::invalid, "text cannot be empty");
  // Both providers speak the sanitised text, not the text as typed.
  const std::string spoken = sanitize_tts_input(trimmed, language);
  auto outcome = TRY(synthesize_speech_base64(services, config, spoken, language, voice_profile));
  // An empty answer means no provider could be tried, so the error kind is not_found.
  if (!outcome) return base::fail(base::ErrorKind::not_found, "cloud tts unavailable");
  return std::move(*outcome);
}

}  // namespace abilities
