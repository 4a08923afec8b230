#include "shell/desktop_ability.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "db/schema.hpp"
#include "fakes.hpp"
#include "shell/dispatcher.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using shell_testing::FakeApp;
using shell_testing::RecordingResponder;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct DesktopChat : ::testing::Test {
  testing_support::FakeClock clock{testing_support::FakeClock::utc("2026-04-06T03:00:00")};
  testing_support::TempDir home, bin;
  // No programs at all: nothing is started, opening a note quietly fails.
  ScopedEnv home_env{"HOME", home.path().string()};
  ScopedEnv path_env{"PATH", bin.path().string()};
  FakeApp app;
  std::shared_ptr<shell::AppState> state;
  std::unique_ptr<shell::Dispatcher> dispatcher;

  void SetUp() override {
    auto conn = db::Connection::open_memory();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(db::init_schema(*conn, clock));
    state = std::make_shared<shell::AppState>(std::move(*conn), ai::AiConfig{}, clock);
    dispatcher = std::make_unique<shell::Dispatcher>(app, state);
  }

  json chat(const std::string& message, const std::string& language) {
    auto responder = std::make_shared<RecordingResponder>();
    EXPECT_TRUE(
        dispatcher->dispatch("send_chat_message", {{"message", message}, {"languageOverride", language}}, responder));
    responder->wait();
    EXPECT_TRUE(responder->resolved) << responder->rejected.value_or("");
    return json::parse(responder->resolved.value_or("null"));
  }
};

TEST_F(DesktopChat, ANoteRequestWritesTheNoteAndSaysSo) {
  const json reply = chat("catat beli susu besok", "id");
  EXPECT_EQ(reply["reply"]["content"],
            "Aku belum bisa menulis langsung ke Apple Notes, tapi catatannya sudah kusimpan sebagai file dan langsung "
            "kubuka untukmu.");
  EXPECT_EQ(reply["reply"]["emotion"], "focused");
  const fs::path note = home / "Tavizo Notes" / "tavizo-note-20260406-030000.txt";
  std::ifstream in(note);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "beli susu besok");
}

TEST_F(DesktopChat, AFailedActionAnswersWithItsReason) {
  const json reply = chat("/control open_app no-such-program", "en");
  EXPECT_EQ(reply["reply"]["content"],
            "I could not run that computer command yet. Reason: No such file or directory. Try: open website/app, "
            "write note, create calendar event with clear date-time, or control Spotify (play/pause/next).");
  EXPECT_EQ(reply["reply"]["emotion"], "confused");
}

}  // namespace
