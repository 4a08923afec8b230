#include "shell/desktop_ability.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <chrono>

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

// The failure reply offers to "control Spotify"; the next explicit command is
// still the command it says, not a song search. What the desktop is asked to
// open is recorded by an xdg-open of our own on the search path.
TEST_F(DesktopChat, AFailureReplyNeverTurnsTheNextCommandIntoASongSearch) {
  const fs::path record = bin / "opened.txt";
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);

  const json failed = chat("/control open_path ~/nope.txt", "en");
  EXPECT_EQ(failed["reply"]["emotion"], "confused");
  EXPECT_NE(failed["reply"]["content"].get<std::string>().find("control Spotify (play/pause/next)"), std::string::npos);

  const json opened = chat("/control open_url https://example.com/", "en");
  EXPECT_EQ(opened["reply"]["content"], "Done, I opened https://example.com/ in your browser.");
  EXPECT_EQ(opened["reply"]["emotion"], "excited");
  // The launcher starts xdg-open detached: wait for its line.
  std::string launched;
  for (int i = 0; i < 100 && launched.empty(); ++i) {
    std::ifstream in(record);
    std::stringstream s;
    s << in.rdbuf();
    launched = s.str();
    if (launched.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(launched, "https://example.com/\n");
}

}  // namespace
