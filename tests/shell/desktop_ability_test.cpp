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
#include "support/command_state.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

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

struct DesktopChat : shell_testing::CommandFixture {
  testing_support::TempDir home, bin;
  // No programs at all: nothing is started, opening a note quietly fails.
  ScopedEnv home_env{"HOME", home.path().string()};
  ScopedEnv path_env{"PATH", bin.path().string()};

  void SetUp() override {
    clock.set_utc("2026-04-06T03:00:00");
    start();
  }

  json chat(const std::string& message, const std::string& language) {
    return shell_testing::send_chat(*dispatcher, message, language);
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
