/*
 * Checks synthesize_speech and its helpers against a fake HTTP client that answers either from a
 * queue of then(...) replies or from a handler, and that keeps every request it was sent. The
 * cases cover the Google and OpenAI request shapes, how keys travel and are redacted, the error
 * texts, and the choice of provider with its fallback. They also cover OpenAI's single retry. The
 * text is sanitized before any request, so labels and end punctuation never reach the body.
 */
#include "abilities/speech.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "abilities/speech_sanitizer.hpp"
#include "base/log.hpp"
#include <nlohmann/json.hpp>

#include "net/fake_http_client.hpp"

namespace {

using abilities::SpeechServices;

// Root of the OpenAI endpoints; speech requests go to this root plus /v1/audio/speech.
constexpr const char* kOpenAi = "http://127.0.0.1:7";
// Root of the Google endpoint; requests go to this root plus /v1/text:synthesize.
constexpr const char* kGoogle = "http://127.0.0.1:8";

// A missing optional means that key is not configured, which drives the provider choice.
ai::AiConfig config_with(std::string provider, std::optional<std::string> google_key,
                         std::optional<std::string> openai_key) {
  ai::AiConfig config;
  config.tts_provider = std::move(provider);
  config.google_tts_api_key = std::move(google_key);
  config.openai_api_key = std::move(openai_key);
  return config;
}

// Returns the first header whose name matches exactly, case included, and can also report whether
// that header was marked sensitive.
std::optional<std::string> header(const net::Request& request, std::string_view name, bool* sensitive = nullptr) {
  for (const auto& h : request.headers) {
    if (h.name == name) {
      if (sensitive) *sensitive = h.sensitive;
      return h.value;
    }
  }
  return std::nullopt;
}

TEST(GoogleSpeech, BodyWithFloatForms) {
  // The float fields are written as their double values, so 1.01f appears as 1.0099999904632568
  // while 3.0f stays 3.0. Keys appear in alphabetical order at every level.
  EXPECT_EQ(
      abilities::google_tts_body(abilities::map_google_voice_profile("id", "robot_f1", std::nullopt), "Hi"),
      R"({"audioConfig":{"audioEncoding":"MP3","pitch":3.0,"speakingRate":1.0099999904632568},)"
      R"("input":{"text":"Hi"},"voice":{"languageCode":"id-ID","name":"id-ID-Wavenet-A","ssmlGender":"FEMALE"}})");
  EXPECT_EQ(
      abilities::google_tts_body(abilities::map_google_voice_profile("en", "robot_f2", std::nullopt), "Hi"),
      R"({"audioConfig":{"audioEncoding":"MP3","pitch":2.200000047683716,"speakingRate":0.9900000095367432},)"
      R"("input":{"text":"Hi"},"voice":{"languageCode":"en-US","name":"en-US-Wavenet-C","ssmlGender":"FEMALE"}})");
}

TEST(GoogleSpeech, KeyTravelsInAHeaderAndAudioPassesUnchanged) {
  net::FakeHttpClient http;
  // The spaces around audioContent are kept, showing that the field passes through untrimmed and
  // undecoded.
  http.then(200, R"({"audioContent":" SUQz ","timepoints":[]})");
  auto config = config_with("google", "g-key-123456", "sk-openai-123456");
  // The "all:" override replaces only the voice name; pitch 2.8 and en-US still come from the
  // en/robot_f1 row.
  config.google_tts_voice = "all:en-US-Wavenet-D";
  const auto audio =
      abilities::synthesize_speech({http, kOpenAi, kGoogle}, config, "  Tavizo: Hi there!  ", "en", "robot_f1");
  ASSERT_TRUE(audio) << audio.error();
  EXPECT_EQ(audio->audio_base64, " SUQz ");
  EXPECT_EQ(audio->mime_type, "audio/mpeg");
  // With a Google key configured, only Google is called, even though an OpenAI key is also
  // present.
  ASSERT_EQ(http.request_count(), 1u);
  const auto request = http.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "http://127.0.0.1:8/v1/text:synthesize");
  bool sensitive = false;
  // The key travels in a header marked sensitive, and the check after it confirms it never appears
  // in the URL.
  EXPECT_EQ(header(request, "X-Goog-Api-Key", &sensitive), "g-key-123456");
  EXPECT_TRUE(sensitive);
  EXPECT_EQ(request.url.find("g-key"), std::string::npos);
  EXPECT_EQ(
      http.json_body(0),
      R"({"audioConfig":{"audioEncoding":"MP3","pitch":2.799999952316284,"speakingRate":1.0099999904632568},)"
      R"("input":{"text":"Hi there"},"voice":{"languageCode":"en-US","name":"en-US-Wavenet-D","ssmlGender":"FEMALE"}})");
}

// Once a Google request has been made, its failure is returned as is and nothing falls back to
// OpenAI. A status without a known reason phrase shows "<unknown status code>". A missing, null or
// blank audioContent gives the same error, and a key echoed in the body is replaced by
// "[redacted]".
TEST(GoogleSpeech, AFailedGoogleRequestIsFinal) {
  struct Case {
    std::function<void(net::FakeHttpClient&)> script;
    std::string error;
  } cases[] = {
      {[](net::FakeHttpClient& h) { h.then(403, R"({"error":"denied"})"); },
       R"(google_tts status=403 Forbidden body={"error":"denied"})"},
      {[](net::FakeHttpClient& h) { h.then(599, "odd"); }, "google_tts status=<unknown status code> body=odd"},
      {[](net::FakeHttpClient& h) { h.then(200, "{}"); }, "google_tts missing audioContent"},
      {[](net::FakeHttpClient& h) { h.then(200, R"({"audioContent":null})"); }, "google_tts missing audioContent"},
      {[](net::FakeHttpClient& h) { h.then(200, R"({"audioContent":"   "})"); }, "google_tts missing audioContent"},
      {[](net::FakeHttpClient& h) { h.then_transport_error("connect failed"); }, "connect failed"},
      // A peer that echoes the key does not put it into the error text.
      {[](net::FakeHttpClient& h) { h.then(400, "bad key g-key-123456"); },
       "google_tts status=400 Bad Request body=bad key [redacted]"},
  };
  for (const auto& c : cases) {
    net::FakeHttpClient http;
    c.script(http);
    const auto audio = abilities::synthesize_speech(
        {http, kOpenAi, kGoogle}, config_with("google", "g-key-123456", "sk-openai-123456"), "Halo", "id", "robot_f1");
    ASSERT_FALSE(audio);
    EXPECT_EQ(audio.error().text, c.error);
    EXPECT_EQ(http.request_count(), 1u) << "no OpenAI request after a Google request";
  }
  net::FakeHttpClient http;
  // audioContent of the wrong JSON type is a decode error, not the "missing" error above.
  http.then(200, R"({"audioContent":5})");
  const auto typed = abilities::synthesize_speech({http, kOpenAi, kGoogle}, config_with("google", "g", std::nullopt),
                                                  "Halo", "id", "robot_f1");
  ASSERT_FALSE(typed);
  EXPECT_EQ(typed.error().kind, base::ErrorKind::decode);
}

// Google is used only with its own key; without one, an OpenAI key takes over and logs one
// warning. The openai provider, and any other name such as "elevenlabs", needs the OpenAI key, and
// a Google key alone is not used. With no usable key the call fails before any request.
TEST(Speech, ProviderChoice) {
  struct Case {
    std::string provider;
    std::optional<std::string> google, openai;
    std::string url;  // the one request made; empty: none, "cloud tts unavailable"
    bool warning;
  } cases[] = {
      {"google", "g", "sk-1", "http://127.0.0.1:8/v1/text:synthesize", false},
      {"google", "g", std::nullopt, "http://127.0.0.1:8/v1/text:synthesize", false},
      {"google", std::nullopt, "sk-1", "http://127.0.0.1:7/v1/audio/speech", true},
      {"google", std::nullopt, std::nullopt, "", false},
      {"openai", "g", std::nullopt, "", false},
      {"openai", "g", "sk-1", "http://127.0.0.1:7/v1/audio/speech", false},
      {"elevenlabs", std::nullopt, "sk-1", "http://127.0.0.1:7/v1/audio/speech", false},
      {"openai", std::nullopt, std::nullopt, "", false},
  };
  for (const auto& c : cases) {
    net::FakeHttpClient http;
    // The handler answers by URL, so every case works without a script of its own.
    http.set_handler([](const net::Request& request) -> base::Result<net::Response> {
      if (request.url.ends_with("synthesize"))
        return net::FakeHttpClient::answer(200, R"({"audioContent":"R09PRw=="})");
      return net::FakeHttpClient::answer(200, "ID3");
    });
    base::LogCapture log;
    const auto audio = abilities::synthesize_speech(
        {http, kOpenAi, kGoogle}, config_with(c.provider, c.google, c.openai), "Halo", "id", "robot_m1");
    if (c.url.empty()) {
      ASSERT_FALSE(audio);
      EXPECT_EQ(audio.error().text, "cloud tts unavailable");
      EXPECT_EQ(http.request_count(), 0u);
    } else {
      ASSERT_TRUE(audio) << audio.error();
      EXPECT_EQ(audio->mime_type, "audio/mpeg");
      ASSERT_EQ(http.request_count(), 1u);
      EXPECT_EQ(http.requests()[0].url, c.url);
      // Google's audioContent is returned exactly as received, while OpenAI's raw body comes back
      // base64-encoded.
      EXPECT_EQ(audio->audio_base64, c.url.ends_with("synthesize") ? "R09PRw==" : "SUQz");
    }
    if (c.warning) {
      EXPECT_EQ(log.warnings(), std::vector<std::string>{"Google TTS unavailable, fallback to OpenAI TTS"});
    } else {
      EXPECT_TRUE(log.warnings().empty()) << c.provider;
    }
  }
}

TEST(Speech, BlankTextIsRefusedFirst) {
  net::FakeHttpClient http;
  for (const auto& config : {config_with("openai", std::nullopt, std::nullopt), config_with("google", "g", "sk-1")}) {
    // Blank text, here including the ideographic space U+3000, is refused before any key or
    // provider check. Even the keyless config therefore gets this error rather than "cloud tts
    // unavailable".
    const auto audio = abilities::synthesize_speech({http, kOpenAi, kGoogle}, config, " \n\t\u3000 ", "id", "robot_f1");
    ASSERT_FALSE(audio);
    EXPECT_EQ(audio.error().text, "text cannot be empty");
  }
  EXPECT_EQ(http.request_count(), 0u);
}

TEST(OpenAiSpeech, FirstRequest) {
  net::FakeHttpClient http;
  // Built with an explicit length of 7 so the embedded NUL byte stays in the body; 7 bytes encode
  // to 12 base64 characters with two padding signs.
  http.then(200, std::string("\xff\xfb\x90\x00ID3", 7));
  auto config = config_with("openai", std::nullopt, "sk-openai-123456");
  // The trailing period is dropped by the sanitizer, so the body's input is "Hello there".
  const auto audio = abilities::synthesize_speech({http, kOpenAi, kGoogle}, config, "Hello there.", "en", "robot_f1");
  ASSERT_TRUE(audio) << audio.error();
  EXPECT_EQ(audio->audio_base64, "//uQAElEMw==");
  const auto request = http.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "http://127.0.0.1:7/v1/audio/speech");
  bool sensitive = false;
  EXPECT_EQ(header(request, "Authorization", &sensitive), "Bearer sk-openai-123456");
  EXPECT_TRUE(sensitive);
  // First a structural comparison; the two string checks below then pin the exact serialized key
  // order.
  const auto body = nlohmann::json::parse(http.json_body(0));
  // The output format goes under the interface's own field name.
  EXPECT_EQ(body, (nlohmann::json{{"input", "Hello there"},
                                  {"instructions", abilities::tts_style_instructions("en", "robot_f1")},
                                  {"model", "gpt-4o-mini-tts"},
                                  {"response_format", "mp3"},
                                  {"voice", "shimmer"}}));
  EXPECT_TRUE(http.json_body(0).starts_with(R"({"input":"Hello there","instructions":")"));
  EXPECT_TRUE(http.json_body(0).ends_with(R"(","model":"gpt-4o-mini-tts","response_format":"mp3","voice":"shimmer"})"));
  // A fixed User-Agent is sent with every OpenAI request.
  EXPECT_EQ(header(request, "User-Agent"), "Tavizo/1.0 (+https://tavizo.app)");
  // Audio may be up to 16 MiB, within the call's deadline.
  EXPECT_EQ(request.max_body_bytes, net::kMaxAudioBodyBytes);
  EXPECT_TRUE(request.deadline.has_value());
}

// A success that is not audio (a JSON error, a web page) is refused with a
// clear error, on the first request and on the retry; audio, raw bytes and
// an empty body pass.
TEST(OpenAiSpeech, ABodyThatIsNotAudioIsRefused) {
  using H = std::vector<net::Header>;
  struct Case {
    const char* name;
    std::function<void(net::FakeHttpClient&)> script;
    // Every passing case returns the same body, so a single expected encoding serves them all.
    std::string error;  // empty: audio
  } cases[] = {
      {"a JSON error with its type",
       [](net::FakeHttpClient& h) {
         // A Content-Type that carries parameters is still recognized as JSON, and the message
         // shows the full type.
         h.then(200, R"({"error":{"message":"quota"}})", H{{"Content-Type", "application/json; charset=utf-8"}});
       },
       R"(the speech service answered without audio (application/json): {"error":{"message":"quota"}})"},
      {"a JSON error without a type",
       [](net::FakeHttpClient& h) { h.then(200, R"( {"error":"sk-openai-123456 bad"})"); },
       R"(the speech service answered without audio (JSON):  {"error":"[redacted] bad"})"},
      {"a web page", [](net::FakeHttpClient& h) { h.then(200, "<html>hi</html>", H{{"content-type", "TEXT/HTML"}}); },
       "the speech service answered without audio (text/html): <html>hi</html>"},
      {"the retry's JSON",
       [](net::FakeHttpClient& h) { h.then(400, "no").then(200, "[1]", H{{"Content-Type", "application/json"}}); },
       "the speech service answered without audio (application/json): [1]"},
      {"audio with its type", [](net::FakeHttpClient& h) { h.then(200, "OK", H{{"Content-Type", "audio/mpeg"}}); }, ""},
      {"raw bytes", [](net::FakeHttpClient& h) { h.then(200, "OK", H{{"Content-Type", "application/octet-stream"}}); },
       ""},
      {"no type, not JSON", [](net::FakeHttpClient& h) { h.then(200, "OK"); }, ""},
  };
  for (const auto& c : cases) {
    net::FakeHttpClient http;
    c.script(http);
    const auto audio = abilities::synthesize_speech(
        {http, kOpenAi, kGoogle}, config_with("openai", std::nullopt, "sk-openai-123456"), "Halo", "id", "robot_f1");
    if (c.error.empty()) {
      ASSERT_TRUE(audio) << c.name << ": " << audio.error();
      EXPECT_EQ(audio->audio_base64, "T0s=") << c.name;
    } else {
      ASSERT_FALSE(audio) << c.name;
      EXPECT_EQ(audio.error().text, c.error) << c.name;
    }
  }
}

// A 200 with an empty body is success with empty audio and still carries the audio/mpeg type.
TEST(OpenAiSpeech, EmptyAudioIsNotAnError) {
  net::FakeHttpClient http;
  http.then(200, "");
  const auto audio = abilities::synthesize_speech({http, kOpenAi, kGoogle}, config_with("openai", std::nullopt, "sk-1"),
                                                  "Halo", "id", "robot_x1");
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->audio_base64, "");
  EXPECT_EQ(audio->mime_type, "audio/mpeg");
}

// Only a 400 leads to a retry. 401, 429, 503 and transport errors end after one request. When both
// attempts answer with a status, the error joins the two statuses and bodies; a transport error on
// the retry is returned alone.
TEST(OpenAiSpeech, OneRetryAfterABadRequest) {
  struct Case {
    std::function<void(net::FakeHttpClient&)> script;
    std::string error;  // empty: audio "T0s=" from the retry
    std::size_t requests;
  } cases[] = {
      {[](net::FakeHttpClient& h) { h.then(400, "no instructions").then(200, "OK"); }, "", 2},
      {[](net::FakeHttpClient& h) { h.then(400, "first").then(500, "second"); },
       "status=400 Bad Request body=first; retry_status=500 Internal Server "
       "Error retry_body=second",
       2},
      {[](net::FakeHttpClient& h) { h.then(400, "first").then_transport_error("reset by peer"); }, "reset by peer", 2},
      {[](net::FakeHttpClient& h) { h.then(401, "who?"); }, "status=401 Unauthorized body=who?", 1},
      {[](net::FakeHttpClient& h) { h.then(429, "later"); }, "status=429 Too Many Requests body=later", 1},
      {[](net::FakeHttpClient& h) { h.then(503, "down"); }, "status=503 Service Unavailable body=down", 1},
      {[](net::FakeHttpClient& h) { h.then_transport_error("no route"); }, "no route", 1},
  };
  for (const auto& c : cases) {
    net::FakeHttpClient http;
    c.script(http);
    auto config = config_with("openai", std::nullopt, "sk-openai-123456");
    // The configured voice is used on the first request; the retry body leaves out the
    // instructions and uses "alloy" instead.
    config.tts_voice = "nova";
    const auto audio = abilities::synthesize_speech({http, kOpenAi, kGoogle}, config, "Halo", "id", "robot_f1");
    if (c.error.empty()) {
      ASSERT_TRUE(audio) << audio.error();
      EXPECT_EQ(audio->audio_base64, "T0s=");
    } else {
      ASSERT_FALSE(audio);
      EXPECT_EQ(audio.error().text, c.error);
    }
    ASSERT_EQ(http.request_count(), c.requests);
    EXPECT_EQ(nlohmann::json::parse(http.json_body(0))["voice"], "nova");
    if (c.requests == 2) {
      EXPECT_EQ(http.json_body(1),
                R"({"input":"Halo","model":"gpt-4o-mini-tts","response_format":"mp3","voice":"alloy"})");
      // Both attempts share one deadline, so the retry gets no new time of its own.
      EXPECT_EQ(http.requests()[1].deadline, http.requests()[0].deadline);  // one deadline for both
      EXPECT_EQ(http.requests()[1].url, http.requests()[0].url);
      EXPECT_EQ(header(http.requests()[1], "Authorization"), "Bearer sk-openai-123456");
    }
  }
}

// robot_m2 maps to "alloy", the retry's voice, so both bodies carry the same voice.
TEST(OpenAiSpeech, ProfileVoiceOnBothRequests) {
  net::FakeHttpClient http;
  http.then(400, "a").then(400, "b");
  const auto audio = abilities::synthesize_speech({http, kOpenAi, kGoogle}, config_with("openai", std::nullopt, "sk-1"),
                                                  "Halo", "id", "robot_m2");
  ASSERT_FALSE(audio);
  EXPECT_EQ(audio.error().text,
            "status=400 Bad Request body=a; "
            "retry_status=400 Bad Request retry_body=b");
  EXPECT_EQ(nlohmann::json::parse(http.json_body(0))["voice"], "alloy");
  EXPECT_EQ(nlohmann::json::parse(http.json_body(1))["voice"], "alloy");
}

}  // namespace
