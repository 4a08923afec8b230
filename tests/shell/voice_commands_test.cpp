/*
 * Speech synthesis and transcription are dispatched the way the page calls them, against a fake
 * HTTP client that stands in for the OpenAI and Google TTS endpoints on loopback ports. Each call
 * builds a fresh command state from the given AI config and its own dispatcher, then waits on a
 * recording responder. It returns that responder, so tests read the resolved JSON text or the
 * rejection message. Tests also check the request the fake recorded, and that argument or key
 * errors are rejected without any request.
 */
#include "shell/voice_commands.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "db/schema.hpp"
#include "fakes.hpp"
#include "net/fake_http_client.hpp"
#include "shell/dispatcher.hpp"
#include "shell/outside_services.hpp"
#include "support/command_state.hpp"
#include "support/fake_clock.hpp"

namespace {

using nlohmann::json;
using shell_testing::FakeApp;
using shell_testing::RecordingResponder;

struct VoiceCommands : ::testing::Test {
  testing_support::FakeClock clock;
  FakeApp app;
  std::shared_ptr<net::FakeHttpClient> http = std::make_shared<net::FakeHttpClient>();
  std::unique_ptr<shell::ScopedOutsideServices> outside;

  void SetUp() override {
    net::ServiceHosts hosts;
    hosts.openai = "http://127.0.0.1:7";
    hosts.google_tts = "http://127.0.0.1:8";
    outside = std::make_unique<shell::ScopedOutsideServices>(shell::OutsideServices{http, hosts, "https://maker"});
  }

  // Runs the command as the page would and waits for its answer.
  std::shared_ptr<RecordingResponder> call(const ai::AiConfig& config, const std::string& name, const json& args) {
    // A fresh state per call lets the config alone decide whether a key is present. If building
    // the state fails, the returned responder was never dispatched, so the test's checks on it
    // fail.
    auto state = testing_support::make_command_state(clock, config);
    if (!state) return std::make_shared<RecordingResponder>();
    shell::Dispatcher dispatcher(app, state);
    auto responder = std::make_shared<RecordingResponder>();
    EXPECT_TRUE(dispatcher.dispatch(name, args, responder));
    // Waits for the answer so that resolved or rejected is set before the test reads it.
    responder->wait();
    return responder;
  }
};

ai::AiConfig openai_keyed() {
  ai::AiConfig config;
  config.openai_api_key = "sk-openai-123456";
  return config;
}

TEST_F(VoiceCommands, SynthesizeSpeechAnswersTheAudioAsBase64) {
  http->then(200, "ID3\x01");
  const auto r = call(openai_keyed(), "synthesize_speech",
                      {{"text", " Hello there! "}, {"language", "en"}, {"voiceProfile", "robot_m1"}});
  ASSERT_TRUE(r->resolved) << r->rejected.value_or("");
  // The audio comes back as the Base64 of the exact four bytes the fake returned, with the MPEG
  // mime type.
  EXPECT_EQ(*r->resolved, R"({"audio_base64":"SUQzAQ==","mime_type":"audio/mpeg"})");
  ASSERT_EQ(http->request_count(), 1u);
  EXPECT_EQ(http->requests()[0].url, "http://127.0.0.1:7/v1/audio/speech");
  // The robot_m1 profile is sent to the service as the voice echo.
  EXPECT_EQ(json::parse(http->json_body(0))["voice"], "echo");
}

TEST_F(VoiceCommands, SpeechErrorsAreTheRejection) {
  // Text made only of spaces is rejected as empty, a missing key is rejected as unavailable, and
  // neither case reaches the fake.
  const auto blank =
      call(openai_keyed(), "synthesize_speech", {{"text", "  "}, {"language", "en"}, {"voiceProfile", "x"}});
  EXPECT_EQ(blank->rejected, "text cannot be empty");
  const auto none =
      call(ai::AiConfig{}, "synthesize_speech", {{"text", "Hi"}, {"language", "en"}, {"voiceProfile", "x"}});
  EXPECT_EQ(none->rejected, "cloud tts unavailable");
  EXPECT_EQ(http->request_count(), 0u);
}

TEST_F(VoiceCommands, ArgumentsAreReadInOrder) {
  struct Case {
    std::string command;
    json args;
    std::string error;
  } cases[] = {
      {"synthesize_speech", json::object(),
       "invalid args `text` for command `synthesize_speech`: command synthesize_speech missing required key text"},
      {"synthesize_speech",
       {{"text", 5}},
       "invalid args `text` for command `synthesize_speech`: invalid type: integer `5`, expected a string"},
      {"synthesize_speech",
       {{"text", "  "}, {"voiceProfile", "x"}},
       "invalid args `language` for command `synthesize_speech`: command synthesize_speech missing required key "
       "language"},
      {"synthesize_speech",
       {{"text", "Hi"}, {"language", "en"}, {"voiceProfile", nullptr}},
       "invalid args `voiceProfile` for command `synthesize_speech`: invalid type: null, expected a string"},
      {"transcribe_audio",
       {{"mimeType", "audio/webm"}, {"language", "id"}},
       "invalid args `audioBase64` for command `transcribe_audio`: command transcribe_audio missing required key "
       "audioBase64"},
      {"transcribe_audio",
       {{"audioBase64", ""}, {"mimeType", true}, {"language", "id"}},
       "invalid args `mimeType` for command `transcribe_audio`: invalid type: boolean `true`, expected a string"},
      {"transcribe_audio",
       {{"audioBase64", ""}, {"mimeType", "audio/webm"}},
       "invalid args `language` for command `transcribe_audio`: command transcribe_audio missing required key "
       "language"},
  };
  // Each case is missing or mistyping one argument, and the rejection names the first bad key in
  // the command's order: text, language, voiceProfile for speech; audioBase64, mimeType, language
  // for transcription. The third case has blank text yet fails on the missing language, so all
  // arguments are read before the text is checked.
  for (const auto& c : cases) {
    const auto r = call(openai_keyed(), c.command, c.args);
    EXPECT_EQ(r->rejected, c.error) << c.args;
  }
  // No case gets far enough to send a request.
  EXPECT_EQ(http->request_count(), 0u);
}

TEST_F(VoiceCommands, TranscribeAudio) {
  http->then(200, R"({"text":" halo "})");
  const auto r = call(openai_keyed(), "transcribe_audio",
                      {{"audioBase64", "SUQz"}, {"mimeType", "audio/ogg;codecs=opus"}, {"language", "id"}});
  ASSERT_TRUE(r->resolved) << r->rejected.value_or("");
  // The transcript is returned with its surrounding spaces trimmed.
  EXPECT_EQ(*r->resolved, R"({"text":"halo"})");
  // requests() is a copy taken under the fake's lock: keep it while reading into it.
  const auto sent = http->requests();
  const auto& parts = std::get<net::MultipartBody>(sent.at(0).body).parts;
  // The second part carries the audio; its file name takes the ogg extension even though codec
  // parameters follow the semicolon.
  EXPECT_EQ(parts.at(1).file_name, "voice.ogg");

  // Without a key the command is rejected even though "%%%" is not Base64 and the mime type is
  // empty, so the key check comes before decoding.
  const auto none =
      call(ai::AiConfig{}, "transcribe_audio", {{"audioBase64", "%%%"}, {"mimeType", ""}, {"language", "id"}});
  EXPECT_EQ(none->rejected, "cloud stt unavailable");
  // A mime type carrying CR LF and an extra header line is rejected, and the request count stays
  // at the one from the first transcription.
  const auto injected = call(openai_keyed(), "transcribe_audio",
                             {{"audioBase64", "SUQz"}, {"mimeType", "audio/webm\r\nX: y"}, {"language", "id"}});
  ASSERT_TRUE(injected->rejected);
  EXPECT_EQ(http->request_count(), 1u);
}

}  // namespace
