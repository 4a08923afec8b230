#pragma once

// The companion's ears: `transcribe_audio` uploads a recording to the OpenAI
// transcription interface and answers the recognised text.

#include <optional>
#include <string>
#include <string_view>

#include "ai/ai_config.hpp"
#include "base/result.hpp"
#include "models/records.hpp"
#include "net/http_client.hpp"

namespace abilities {

struct TranscriptionServices {
  net::HttpClient& http;
  std::string openai_base_url;  // scheme, host and optional port
  std::string user_agent = net::user_agent();
};

// The command: "cloud stt unavailable" without an OpenAI key (before anything
// else is looked at), then the Base64 decoder's, the MIME check's, the
// transport's or "status={} body={}" error.
base::Result<models::TranscriptionPayload> transcribe_audio(const TranscriptionServices& services,
                                                            const ai::AiConfig& config, std::string_view audio_base64,
                                                            std::string_view mime_type, std::string_view language);

// The trimmed text, no text (no key configured), or the error.
base::Result<std::optional<std::string>> transcribe_audio_base64(const TranscriptionServices& services,
                                                                 const ai::AiConfig& config,
                                                                 std::string_view audio_base64,
                                                                 std::string_view mime_type, std::string_view language);

// "voice.wav", "voice.ogg", "voice.mp3", "voice.mp4" by case-sensitive
// substring, else "voice.webm".
std::string transcription_file_name(std::string_view mime_type);

// A MIME type fit to become a multipart header: type "/" subtype tokens with
// optional ";" parameters, no control characters, at most 255 bytes.
base::Status check_mime_type(std::string_view mime_type);

}  // namespace abilities
