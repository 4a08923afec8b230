#pragma once

// The companion's voice: `synthesize_speech` cleans a reply for listening and
// turns it into MP3 through Google Cloud Text-to-Speech or the OpenAI speech
// interface, whichever the settings choose.

#include <optional>
#include <string>
#include <string_view>

#include "abilities/speech_voices.hpp"
#include "ai/ai_config.hpp"
#include "base/result.hpp"
#include "models/records.hpp"
#include "net/http_client.hpp"

namespace abilities {

struct SpeechServices {
  net::HttpClient& http;
  std::string openai_base_url;  // scheme, host and optional port
  std::string google_base_url;
  std::string user_agent = net::user_agent();
};

inline constexpr std::string_view kSpeechMimeType = "audio/mpeg";
// "the speech service answered without audio ({what it sent}): {body}"
inline constexpr std::string_view kNotAudio = "the speech service answered without audio";

// The command: "text cannot be empty" for a blank text; the provider's error
// text unchanged; "cloud tts unavailable" when no provider can be asked.
base::Result<models::SpeechAudioPayload> synthesize_speech(const SpeechServices& services, const ai::AiConfig& config,
                                                           std::string_view text, std::string_view language,
                                                           std::string_view voice_profile);

// The provider choice for an already cleaned text: audio, no audio (no key for
// any provider that could be asked), or the provider's error. A Google request
// that was made is final: its failure is never followed by an OpenAI request.
base::Result<std::optional<models::SpeechAudioPayload>> synthesize_speech_base64(const SpeechServices& services,
                                                                                 const ai::AiConfig& config,
                                                                                 std::string_view text,
                                                                                 std::string_view language,
                                                                                 std::string_view voice_profile);

// One Google request; the key travels in the X-Goog-Api-Key header.
base::Result<models::SpeechAudioPayload> synthesize_speech_google_base64(
    const SpeechServices& services, std::string_view api_key, const std::optional<std::string>& voice_override,
    std::string_view text, std::string_view language, std::string_view voice_profile);

// One OpenAI request, and one plainer retry when the first is refused as a bad
// request; both within one deadline. A success whose body is not audio (a
// JSON error, a web page) is refused with kNotAudio's text.
base::Result<models::SpeechAudioPayload> synthesize_speech_openai_base64(
    const SpeechServices& services, const ai::AiConfig& config, std::string_view api_key, std::string_view text,
    std::string_view language, std::string_view voice_profile);

// The Google request body for a selection (keys in ascending order; rates and
// pitches written as the double value of the 32-bit float).
std::string google_tts_body(const GoogleVoiceSelection& voice, std::string_view text);

}  // namespace abilities
