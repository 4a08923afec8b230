/*
 * Tests transcribe_audio, which decodes base64 audio and uploads it as a multipart form to a
 * speech-to-text endpoint, and transcription_file_name, which maps a MIME type to the file name
 * used for the upload. Each case scripts the fake HTTP client's answers with then or
 * then_transport_error before the call, then inspects the recorded requests. A request count of
 * zero shows that a check refused the input before anything was sent. Cases cover the missing key,
 * the form layout and headers, empty audio, malformed base64 or MIME types, and service failures
 * mapped to error kinds.
 */
#include "abilities/transcription.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "net/fake_http_client.hpp"

namespace {

using abilities::TranscriptionServices;

// The fake client never connects, so this base only shows up as the prefix of the asserted request
// URL.
constexpr const char* kOpenAi = "http://127.0.0.1:7";

// Sets nothing but the API key, so every other setting keeps its default.
ai::AiConfig keyed() {
  ai::AiConfig config;
  config.openai_api_key = "sk-openai-123456";
  return config;
}

// std::get throws if the body is not a multipart form, so a wrong body type fails the test at once
// instead of reading the wrong alternative.
const net::MultipartBody& form_of(const net::Request& request) {
  return std::get<net::MultipartBody>(request.body);
}

// The audio here is not valid base64 and the MIME type is empty, yet the only error is the missing
// key and no request is made, so the key check runs before any input validation.
TEST(Transcription, NoKeyWinsOverEverything) {
  net::FakeHttpClient http;
  const auto text = abilities::transcribe_audio({http, kOpenAi}, ai::AiConfig{}, "not base64!", "", "id");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text, "cloud stt unavailable");
  EXPECT_EQ(http.request_count(), 0u);
}

// The language part is sent only when the language is exactly "id" or "en": "EN", "en-US", "fr"
// and "" are left out. File names follow the base MIME type case-sensitively, so "audio/mpeg" and
// "audio/MP3" fall back to voice.webm.
TEST(Transcription, FormAndFileNames) {
  struct Case {
    std::string mime, language, file_name;
    bool language_part;
  } cases[] = {
      {"audio/webm;codecs=opus", "id", "voice.webm", true},
      {"audio/ogg;codecs=opus", "en", "voice.ogg", true},
      {"audio/x-wav", "EN", "voice.wav", false},
      {"audio/mpeg", "en-US", "voice.webm", false},
      {"audio/MP3", "", "voice.webm", false},
      {"audio/mp3", "fr", "voice.mp3", false},
      {"audio/ogg; codecs=\"opus\"", "id", "voice.ogg", true},
      {"audio/wav", "en", "voice.wav", true},
      {"audio/mp4; codecs=mp4a", "id", "voice.mp4", true},
  };
  for (const auto& c : cases) {
    net::FakeHttpClient http;
    // The transcript has surrounding spaces and a newline, and the result is trimmed to "halo
    // semua"; the duration field is not part of the output checked here.
    http.then(200, R"({"text":"  halo semua \n","duration":1.5})");
    auto config = keyed();
    config.stt_model = "whisper-x";
    const auto text = abilities::transcribe_audio({http, kOpenAi}, config, "SUQzAAA=", c.mime, c.language);
    ASSERT_TRUE(text) << c.mime << ": " << text.error();
    EXPECT_EQ(text->text, "halo semua");
    ASSERT_EQ(http.request_count(), 1u);
    const auto request = http.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "http://127.0.0.1:7/v1/audio/transcriptions");
    // There are exactly two headers, in a fixed order, and only the Authorization one is flagged
    // sensitive.
    ASSERT_EQ(request.headers.size(), 2u);
    EXPECT_EQ(request.headers[0].name, "Authorization");
    EXPECT_EQ(request.headers[0].value, "Bearer sk-openai-123456");
    EXPECT_TRUE(request.headers[0].sensitive);
    // Named like every request of ours, and bounded by the call's deadline.
    EXPECT_EQ(request.headers[1].name, "User-Agent");
    EXPECT_EQ(request.headers[1].value, "Tavizo/1.0 (+https://tavizo.app)");
    EXPECT_TRUE(request.deadline.has_value());
    // The form parts always come in the order model, file, then the optional language.
    const auto& parts = form_of(request).parts;
    ASSERT_EQ(parts.size(), c.language_part ? 3u : 2u) << c.mime;
    EXPECT_EQ(parts[0].name, "model");
    EXPECT_EQ(parts[0].data, "whisper-x");
    EXPECT_EQ(parts[0].file_name, "");
    EXPECT_EQ(parts[1].name, "file");
    // Building the string with an explicit length of 5 keeps the embedded NUL bytes; a plain
    // literal would end at the first NUL.
    EXPECT_EQ(parts[1].data, std::string("ID3\0\0", 5));
    EXPECT_EQ(parts[1].file_name, c.file_name) << c.mime;
    // The part's content type is the caller's MIME string verbatim, parameters and quotes
    // included.
    EXPECT_EQ(parts[1].content_type, c.mime);
    if (c.language_part) {
      EXPECT_EQ(parts[2].name, "language");
      EXPECT_EQ(parts[2].data, c.language);
    }
  }
}

// Empty base64 decodes to zero bytes and is still uploaded. A whitespace-only transcript trims to
// "" and still counts as success.
TEST(Transcription, EmptyAudioIsUploadedAsAnEmptyFile) {
  net::FakeHttpClient http;
  http.then(200, R"({"text":"   "})");
  const auto text = abilities::transcribe_audio({http, kOpenAi}, keyed(), "", "audio/webm", "id");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "");
  EXPECT_EQ(form_of(http.requests().at(0)).parts.at(1).data, "");
}

TEST(Transcription, RefusedBeforeAnyRequest) {
  // "audio/webm;x=" is 13 bytes, and 243 more make 256, one over the limit; the 255-byte prefix
  // below is accepted.
  const std::string long_type = "audio/webm;x=" + std::string(243, 'a');  // 256 bytes
  struct Case {
    std::string audio, mime;
  } cases[] = {
      {"data:audio/webm;base64,SUQz", "audio/webm"},
      {"SUQz\nAAAA", "audio/webm"},
      {"SUQzAA", "audio/webm"},    // padding missing
      {"SUQzAB==", "audio/webm"},  // bits after the last byte are not zero
      {"SUQz", ""},
      {"SUQz", "audio/webm\r\nX-Injected: 1"},
      {"SUQz", "audio/webm\n"},
      {"SUQz", "audio/webm;codecs=opus\r"},
      {"SUQz", long_type},
      {"SUQz", "audio"},
      {"SUQz", "audio/"},
      {"SUQz", "audio/we bm"},
      {"SUQz", "audio/webm;codecs"},
      {"SUQz", "audio/webm;codecs=\"opus"},
      {"SUQz", "audio/webm\tx"},
  };
  // The refused inputs include a data-URL prefix, a newline inside the base64, missing padding,
  // nonzero trailing bits, an empty type, CR or LF or tab in the type, no subtype, a space, a
  // parameter without a value, and an unclosed quote.
  for (const auto& c : cases) {
    net::FakeHttpClient http;
    const auto text = abilities::transcribe_audio({http, kOpenAi}, keyed(), c.audio, c.mime, "id");
    EXPECT_FALSE(text) << c.audio << " " << c.mime;
    EXPECT_EQ(http.request_count(), 0u) << c.mime;
  }
  // 255 bytes is still accepted.
  net::FakeHttpClient http;
  // This case passes validation and sends a request, so the fake needs a scripted answer.
  http.then(200, R"({"text":"ok"})");
  EXPECT_TRUE(abilities::transcribe_audio({http, kOpenAi}, keyed(), "SUQz", long_type.substr(0, 255), "id"));
}

// A 413 maps to the status kind with "status=<code> <reason> body=<body>". A 200 with no text
// field, a non-string text or a non-JSON body maps to decode, and a transport failure keeps its
// message. An empty expected string skips the text check.
TEST(Transcription, ServiceAnswers) {
  struct Case {
    std::function<void(net::FakeHttpClient&)> script;
    std::string error;
    base::ErrorKind kind;
  } cases[] = {
      {[](net::FakeHttpClient& h) { h.then(413, "too big"); }, "status=413 Payload Too Large body=too big",
       base::ErrorKind::status},
      {[](net::FakeHttpClient& h) { h.then(200, R"({"duration":2})"); }, "", base::ErrorKind::decode},
      {[](net::FakeHttpClient& h) { h.then(200, R"({"text":5})"); }, "", base::ErrorKind::decode},
      {[](net::FakeHttpClient& h) { h.then(200, "plain"); }, "", base::ErrorKind::decode},
      {[](net::FakeHttpClient& h) { h.then_transport_error("refused"); }, "refused", base::ErrorKind::transport},
  };
  for (const auto& c : cases) {
    net::FakeHttpClient http;
    c.script(http);
    const auto text = abilities::transcribe_audio({http, kOpenAi}, keyed(), "SUQz", "audio/webm", "id");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind, c.kind) << text.error();
    if (!c.error.empty()) {
      EXPECT_EQ(text.error().text, c.error);
    }
    // Each failure comes from a single request, so no answer leads to a retry.
    EXPECT_EQ(http.request_count(), 1u);
  }
}

// Parameters after ';' are ignored ("audio/wav;ogg" gives voice.wav), and the lookup is
// case-sensitive, so upper-case subtypes fall back to voice.webm.
TEST(Transcription, FileNameTable) {
  EXPECT_EQ(abilities::transcription_file_name("audio/wav;ogg"), "voice.wav");
  EXPECT_EQ(abilities::transcription_file_name("audio/ogg"), "voice.ogg");
  EXPECT_EQ(abilities::transcription_file_name("audio/WAV"), "voice.webm");
  EXPECT_EQ(abilities::transcription_file_name("audio/mp4"), "voice.mp4");
  EXPECT_EQ(abilities::transcription_file_name("audio/MP4"), "voice.webm");
}

}  // namespace
