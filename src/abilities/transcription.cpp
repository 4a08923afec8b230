/*
 * Turns a recorded clip into text through the OpenAI transcription endpoint. When no OpenAI key is
 * configured, `transcribe_audio_base64` returns an empty optional without making any request.
 * Otherwise it decodes the Base64 audio, derives a file name from the MIME type and validates that
 * type with `check_mime_type`. It then posts a multipart form with the model, the file and, for
 * "id" or "en", the language, and reads the trimmed `text` field of the JSON reply.
 * `transcribe_audio` wraps this call and turns the empty case into a not_found failure.
 */
#include "abilities/transcription.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "net/json_body.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace abilities {

namespace {

// Limits the whole value, parameters included.
constexpr std::size_t kMaxMimeTypeBytes = 255;

// The HTTP token set: ASCII letters, digits and the punctuation listed here. Blanks, '/', ';', '='
// and quotes are excluded, which is what ends each token.
bool is_token_char(char c) {
  const auto b = static_cast<unsigned char>(c);
  if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Reads a token at `pos`; false when there is none.
bool read_token(std::string_view s, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < s.size() && is_token_char(s[pos])) ++pos;
  return pos > start;
}

// Only the space character is skipped; tabs never reach this point because check_mime_type rejects
// control characters first.
void skip_blanks(std::string_view s, std::size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

// Accepts a backslash escape of any next character. An unterminated string, or a backslash as the
// last byte, fails.
bool read_quoted(std::string_view s, std::size_t& pos) {
  if (pos >= s.size() || s[pos] != '"') return false;
  ++pos;
  while (pos < s.size()) {
    const char c = s[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '\\') {
      if (pos + 1 >= s.size()) return false;
      pos += 2;
      continue;
    }
    ++pos;
  }
  return false;
}

base::Status invalid_mime(std::string_view reason) {
  return base::fail(base::ErrorKind::invalid, fmt::format("invalid MIME type: {}", reason));
}

}  // namespace

base::Status check_mime_type(std::string_view mime) {
  if (mime.empty()) return invalid_mime("empty");
  if (mime.size() > kMaxMimeTypeBytes) return invalid_mime("longer than 255 bytes");
  for (const char c : mime) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return invalid_mime("holds a control character");
    if (b >= 0x80) return invalid_mime("holds a character outside ASCII");
  }
  // The accepted form is a token, "/" and a token, then any number of "; token=value" parameters
  // whose value is a token or a quoted string. Only spaces may stand around the semicolons, and
  // none around '=' or '/'. For example, "audio/webm; codecs=opus" passes, while
  // "audio/webm;codecs" fails as a malformed parameter.
  std::size_t pos = 0;
  if (!read_token(mime, pos) || pos >= mime.size() || mime[pos] != '/') return invalid_mime("no type/subtype");
  ++pos;
  if (!read_token(mime, pos)) return invalid_mime("no subtype");
  for (;;) {
    skip_blanks(mime, pos);
    if (pos == mime.size()) return {};
    if (mime[pos] != ';') return invalid_mime("unexpected character after the subtype");
    ++pos;
    skip_blanks(mime, pos);
    if (pos == mime.size()) return {};  // a trailing ";" carries no parameter
    if (!read_token(mime, pos) || pos >= mime.size() || mime[pos] != '=') return invalid_mime("malformed parameter");
    ++pos;
    const bool value_ok = pos < mime.size() && (mime[pos] == '"' ? read_quoted(mime, pos) : read_token(mime, pos));
    if (!value_ok) return invalid_mime("malformed parameter value");
  }
}

// The first substring found wins, in this order, on the raw value: "audio/x-wav" gives voice.wav,
// and an empty or unknown type gives voice.webm.
std::string transcription_file_name(std::string_view mime_type) {
  if (mime_type.find("wav") != std::string_view::npos) return "voice.wav";
  if (mime_type.find("ogg") != std::string_view::npos) return "voice.ogg";
  if (mime_type.find("mp3") != std::string_view::npos) return "voice.mp3";
  // WebKitGTK's recorder writes MP4; a name that says WebM would mislead the service.
  if (mime_type.find("mp4") != std::string_view::npos) return "voice.mp4";
  return "voice.webm";
}

base::Result<std::optional<std::string>> transcribe_audio_base64(const TranscriptionServices& services,
                                                                 const ai::AiConfig& config,
                                                                 std::string_view audio_base64,
                                                                 std::string_view mime_type,
                                                                 std::string_view language) {
  // No key means there is no service to ask. The result is empty rather than an error, and neither
  // the audio nor the MIME type is checked.
  if (!config.openai_api_key) return std::optional<std::string>();
  std::optional<std::string> audio = text::base64_decode(audio_base64);
  // The audio is decoded before the MIME type is checked, so bad Base64 is reported first.
  if (!audio) {
    return base::fail(base::ErrorKind::invalid,
                      "invalid Base64: the audio must use the standard "
                      "alphabet with \"=\" padding and nothing else");
  }
  std::string file_name = transcription_file_name(mime_type);
  TRY(check_mime_type(mime_type));

  net::MultipartBody form;
  form.parts.push_back({"model", config.stt_model, "", ""});
  form.parts.push_back({"file", std::move(*audio), std::move(file_name), std::string(mime_type)});
  // Any language other than "id" or "en" sends no language field.
  if (language == "id" || language == "en") form.parts.push_back({"language", std::string(language), "", ""});

  net::Request request;
  request.method = "POST";
  request.url = services.openai_base_url + "/v1/audio/transcriptions";
  request.headers.push_back(net::bearer(*config.openai_api_key));
  request.headers.push_back(net::Header{"User-Agent", services.user_agent});
  request.deadline = net::deadline_in(net::kServiceDeadline);
  request.body = std::move(form);
  const net::Response response = TRY(services.http.send(request));
  // A non-success status becomes a status failure, and its text is passed through redact_secrets
  // together with the request.
  if (!response.ok()) {
    return base::fail(base::ErrorKind::status,
                      net::redact_secrets(
                          fmt::format("status={} body={}", net::status_text(response.status), response.body), request));
  }
  const nlohmann::json reply = TRY(net::parse_json_body(response));
  if (!reply.is_object()) return base::fail(base::ErrorKind::decode, "error decoding response body: not an object");
  const auto recognised = reply.find("text");
  if (recognised == reply.end())
    return base::fail(base::ErrorKind::decode, "error decoding response body: missing field `text`");
  if (!recognised->is_string()) {
    return base::fail(base::ErrorKind::decode, "error decoding response body: `text` is not text");
  }
  // Surrounding white space is trimmed. An empty recognised text is still returned as a value, not
  // as a failure.
  return std::optional<std::string>(std::string(text::trim(recognised->get_ref<const std::string&>())));
}

base::Result<models::TranscriptionPayload> transcribe_audio(const TranscriptionServices& services,
                                                            const ai::AiConfig& config, std::string_view audio_base64,
                                                            std::string_view mime_type, std::string_view language) {
  auto recognised = TRY(transcribe_audio_base64(services, config, audio_base64, mime_type, language));
  // The empty case arises only when no OpenAI key is configured; here it is reported as not_found.
  if (!recognised) return base::fail(base::ErrorKind::not_found, "cloud stt unavailable");
  return models::TranscriptionPayload{std::move(*recognised)};
}

}  // namespace abilities
