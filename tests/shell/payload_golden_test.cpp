// The shape of every command's answer (keys, their order, the JSON type of
// each value) kept in tests/golden/commands/<command>.json. The page's tests
// read the same files and hold its record types to them, so a change of shape
// on this side fails there until both sides agree. To rewrite the files after
// an intended change: TAVIZO_UPDATE_GOLDENS=1 and run this test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fakes.hpp"
#include "net/fake_http_client.hpp"
#include "shell/outside_services.hpp"
#include "support/command_state.hpp"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using shell_testing::RecordingResponder;

// "string", "integer", "number", "boolean", "null"; an object as its keys in
// order with their shapes; a list as the shape of its first item ([] when empty).
ordered_json shape(const ordered_json& value) {
  switch (value.type()) {
    case json::value_t::object: {
      ordered_json out = ordered_json::object();
      for (const auto& [key, member] : value.items()) out[key] = shape(member);
      return out;
    }
    case json::value_t::array: {
      ordered_json out = ordered_json::array();
      if (!value.empty()) out.push_back(shape(value.front()));
      return out;
    }
    case json::value_t::string:
      return "string";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer";
    case json::value_t::number_float:
      return "number";
    case json::value_t::boolean:
      return "boolean";
    default:
      return "null";
  }
}

std::filesystem::path golden_dir() {
  return TAVIZO_GOLDEN_DIR;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

json preferences_args() {
  return json::parse(R"({"language":"en","userName":"Rina","userAbout":"likes tea","kestoName":"Mochi","muted":false,
    "soundEffectsEnabled":true,"voiceProfile":"robot_m1","personalityStyle":"work","communicationStyle":"formal",
    "micInputDeviceId":null,"speakerOutputDeviceId":null,"outputVolume":1,"speechRate":1.25,"autoStart":false})");
}

struct PayloadGolden : shell_testing::CommandFixture {
  std::shared_ptr<net::FakeHttpClient> http = std::make_shared<net::FakeHttpClient>();
  std::unique_ptr<shell::ScopedOutsideServices> outside;
  // The voice commands need a key for the hosted service (its fake answers).
  std::shared_ptr<shell::AppState> keyed_state;
  std::unique_ptr<shell::Dispatcher> keyed;

  void SetUp() override {
    net::ServiceHosts hosts;
    hosts.openai = "http://127.0.0.1:7";
    hosts.google_tts = "http://127.0.0.1:8";
    outside = std::make_unique<shell::ScopedOutsideServices>(shell::OutsideServices{http, hosts, "https://maker"});
    start();
    ai::AiConfig config;
    config.openai_api_key = "sk-openai-123456";
    keyed_state = testing_support::make_command_state(clock, config);
    ASSERT_TRUE(keyed_state);
    keyed = std::make_unique<shell::Dispatcher>(app, keyed_state);
  }

  std::string answer(shell::Dispatcher& to, const std::string& name, const json& args) {
    auto responder = std::make_shared<RecordingResponder>();
    EXPECT_TRUE(to.dispatch(name, args, responder)) << name;
    responder->wait();
    EXPECT_TRUE(responder->resolved) << name << ": " << responder->rejected.value_or("");
    return responder->resolved.value_or("null");
  }
};

TEST_F(PayloadGolden, EveryCommandAnswersTheShapeOfItsGoldenFile) {
  const bool update = std::getenv("TAVIZO_UPDATE_GOLDENS") != nullptr;
  std::string backup;
  // In this order: the history has a message by the time the start-up payload
  // is taken, and the import reads the export's text.
  const std::vector<std::pair<std::string, std::function<json()>>> commands = {
      {"complete_onboarding", [] { return preferences_args(); }},
      {"update_preferences", [] { return preferences_args(); }},
      {"send_chat_message", [] { return json{{"message", "halo, apa kabar?"}, {"languageOverride", "id"}}; }},
      {"bootstrap_voxa", [] { return json::object(); }},
      {"capture_window_state", [] { return json{{"alwaysOnTop", true}, {"scale", 1.5}, {"opacity", 0.75}}; }},
      {"update_always_on_top", [] { return json{{"alwaysOnTop", false}}; }},
      {"update_mute_mode", [] { return json{{"muted", true}}; }},
      {"perform_pet_action", [] { return json{{"action", "play"}, {"languageOverride", "en"}}; }},
      {"apply_challenge_outcome",
       [] { return json{{"success", true}, {"energyGain", 2}, {"xpGain", 5}, {"bondGain", 1}}; }},
      {"apply_companion_reaction_penalty", [] { return json{{"bondDelta", 1}, {"moodOverride", nullptr}}; }},
      {"generate_proactive_event", [] { return json{{"languageOverride", "en"}}; }},
      {"merge_cloud_profile_progress", [] { return json{{"level", 3}, {"levelXp", 10}, {"mood", "happy"}}; }},
      {"export_local_backup", [] { return json::object(); }},
      {"import_local_backup", [&backup] { return json{{"rawBackup", backup}}; }},
      {"reset_local_account", [] { return json::object(); }},
  };
  // The hosted service's answers, in the order of the voice commands below.
  http->then(200, "ID3\x01");
  http->then(200, R"({"text":" halo "})");
  const std::vector<std::pair<std::string, json>> voice = {
      {"synthesize_speech", {{"text", "Hello there!"}, {"language", "en"}, {"voiceProfile", "robot_m1"}}},
      {"transcribe_audio", {{"audioBase64", "SUQz"}, {"mimeType", "audio/ogg;codecs=opus"}, {"language", "id"}}},
  };
  std::vector<std::pair<std::string, std::string>> answers;
  for (const auto& [name, args] : commands) {
    answers.emplace_back(name, answer(*dispatcher, name, args()));
    if (name == "export_local_backup") backup = json::parse(answers.back().second).get<std::string>();
  }
  for (const auto& [name, args] : voice) answers.emplace_back(name, answer(*keyed, name, args));

  std::filesystem::create_directories(golden_dir());
  for (const auto& [name, text] : answers) {
    const std::string written = shape(ordered_json::parse(text)).dump(2) + "\n";
    const auto path = golden_dir() / (name + ".json");
    if (update) {
      std::ofstream(path, std::ios::binary) << written;
      continue;
    }
    EXPECT_EQ(read_file(path), written) << name << " answers another shape than " << path;
  }
}

}  // namespace
