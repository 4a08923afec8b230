/*
 * Checks the Linux launcher against small shell scripts kept in a temporary folder, which is the
 * only entry on PATH while a test runs. The fixture swaps PATH in its constructor and puts it back
 * in its destructor. add_program writes a script that records its arguments and standard input.
 * record_of polls for that record, because spawned programs run detached and finish on their own.
 * The tests cover program lookup, literal argument passing, environment filtering, exec failures,
 * opening targets through xdg-open or gio, and the clipboard helpers.
 */
#include "abilities/launcher_linux.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/environment.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// A PATH of one folder of recording programs: each writes its arguments, one a
// line, and then its standard input, to "<name>.out" once it is done.
class RecordingPrograms : public ::testing::Test {
 protected:
  RecordingPrograms() {
    // Saved so the destructor can restore the caller's PATH; until then every lookup sees only
    // bin.
    if (const char* p = std::getenv("PATH")) old_path_ = p;
    // The overwrite flag 1 replaces any existing PATH rather than leaving it in place.
    setenv("PATH", bin.path().c_str(), 1);
  }
  ~RecordingPrograms() override { setenv("PATH", old_path_.c_str(), 1); }

  void add_program(const std::string& name, int exit_status = 0) {
    const fs::path p = bin / name;
    // The script writes to "<name>.out.tmp" and renames it at the end, so the ".out" file that
    // record_of waits for only appears once it is complete. cat and mv are called by absolute path
    // because PATH holds nothing but bin.
    std::ofstream(p) << "#!/bin/sh\n"
                     << "out=\"$0.out\"\n"
                     << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                     << "/bin/cat >> \"$out.tmp\"\n"
                     << "/bin/mv \"$out.tmp\" \"$out\"\n"
                     << "exit " << exit_status << "\n";
    ::chmod(p.c_str(), 0755);
  }

  // Waits for a detached program's record; the program runs on its own.
  std::string record_of(const std::string& name) {
    // The record path matches the script's "$0.out", since $0 is the full path the launcher ran.
    const fs::path out = bin / (name + ".out");
    // After 30 seconds the loop gives up, and reading a missing file yields an empty string, so a
    // program that never ran fails the comparison instead of hanging the test.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(out) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempDir bin;
  std::string old_path_;
  abilities::LinuxLauncher launcher;
};

TEST_F(RecordingPrograms, FindsProgramsOnThePath) {
  add_program("tool");
  // Written without chmod, so it is not executable and find_program treats it like a missing name.
  std::ofstream(bin / "plain") << "not executable";
  EXPECT_EQ(abilities::find_program("tool"), (bin / "tool").string());
  EXPECT_EQ(abilities::find_program("plain"), "");
  EXPECT_EQ(abilities::find_program("missing"), "");
  // A name that is already a path to an executable comes back unchanged.
  EXPECT_EQ(abilities::find_program((bin / "tool").string()), (bin / "tool").string());
  EXPECT_TRUE(launcher.has_program("tool"));
  EXPECT_FALSE(launcher.has_program("missing"));
}

TEST_F(RecordingPrograms, SpawnsDetachedWithLiteralArguments) {
  add_program("app");
  // Each argument holds shell metacharacters; the record shows them verbatim, one per line, so no
  // shell expanded or split them.
  ASSERT_TRUE(launcher.spawn({"app", "a&b|c", "it's $HOME", "%PATH%;`x`"}));
  // stdin is /dev/null, so nothing follows the arguments.
  EXPECT_EQ(record_of("app"), "a&b|c\nit's $HOME\n%PATH%;`x`\n");
}

// What the app sets for its web processes alone stays out of what it starts
// for the user; the user's own variables go along.
TEST_F(RecordingPrograms, ProgramsGetTheUsersEnvironmentWithoutOurHelpersVariables) {
  // Clears any leftover value so the check below only sees what set_for_own_helpers added.
  unsetenv("TAVIZO_TEST_HELPERS_ONLY");
  ASSERT_TRUE(base::set_for_own_helpers("TAVIZO_TEST_HELPERS_ONLY", "1"));
  setenv("TAVIZO_TEST_USERS_OWN", "kept", 1);
  for (const char* name : {"detached", "xclip"}) {
    const fs::path p = bin / name;
    // These scripts record their environment instead of their arguments; cat drains standard input
    // first, so the clipboard text is consumed before env runs.
    std::ofstream(p)
        << "#!/bin/sh\n/bin/cat > /dev/null\n/usr/bin/env > \"$0.out.tmp\"\n/bin/mv \"$0.out.tmp\" \"$0.out\"\n";
    ::chmod(p.c_str(), 0755);
  }
  // Without WAYLAND_DISPLAY the clipboard path takes an X helper, here the xclip script written
  // above.
  unsetenv("WAYLAND_DISPLAY");
  ASSERT_TRUE(launcher.spawn({"detached"}));
  ASSERT_TRUE(launcher.copy_to_clipboard("x"));  // the helper that reads its input
  for (const char* name : {"detached", "xclip"}) {
    const std::string env = record_of(name);
    EXPECT_NE(env.find("TAVIZO_TEST_USERS_OWN=kept\n"), std::string::npos) << name;
    EXPECT_EQ(env.find("TAVIZO_TEST_HELPERS_ONLY"), std::string::npos) << name;
  }
  // The fixture only restores PATH, so the test removes the variables it set itself.
  unsetenv("TAVIZO_TEST_HELPERS_ONLY");
  unsetenv("TAVIZO_TEST_USERS_OWN");
}

TEST_F(RecordingPrograms, AProgramThatIsNotThereIsAnError) {
  const auto r = launcher.spawn({"no-such-program"});
  ASSERT_FALSE(r);
  // The error text is the C library's message for a missing file.
  EXPECT_EQ(r.error().text, "No such file or directory");
  // The literal is split so that the \x7f escape cannot swallow the hex digit E that follows. The
  // file is made executable, but its content cannot be run, so exec itself fails with ENOEXEC.
  std::ofstream(bin / "broken") << "\x7f"
                                   "ELF garbage";
  ::chmod((bin / "broken").c_str(), 0755);
  const auto broken = launcher.spawn({"broken"});
  ASSERT_FALSE(broken);  // exec itself fails: its reason comes back
  EXPECT_EQ(broken.error().text, "Exec format error");
}

TEST_F(RecordingPrograms, OpensTargetsThroughTheDefaultHandler) {
  add_program("xdg-open");
  // The URL carries &, |, a quote and a space, and must still arrive as one argument.
  const std::string url = "https://x.test/?a=1&b=2|3'4 5";
  ASSERT_TRUE(launcher.open(url));
  EXPECT_EQ(record_of("xdg-open"), url + "\n");
  // A target that starts with "--" is refused, since the handler would take it as an option.
  EXPECT_FALSE(launcher.open("--help"));
}

TEST_F(RecordingPrograms, GioWhenThereIsNoXdgOpen) {
  add_program("gio");
  // No xdg-open exists in bin, so open falls back to gio with the "open" subcommand and passes the
  // path, space included, as one argument.
  ASSERT_TRUE(launcher.open("/home/u/a file.txt"));
  EXPECT_EQ(record_of("gio"), "open\n/home/u/a file.txt\n");
}

TEST_F(RecordingPrograms, ClipboardThroughACommandLineHelper) {
  unsetenv("WAYLAND_DISPLAY");
  // Neither WAYLAND_DISPLAY nor any of the three helpers is present, so the call fails with this
  // text.
  EXPECT_EQ(launcher.copy_to_clipboard("x").error().text, "no clipboard program found (wl-copy, xclip or xsel)");
  add_program("xclip");
  ASSERT_TRUE(launcher.copy_to_clipboard("  halo\nsemua "));
  // xclip gets its options as arguments and the text on standard input, byte for byte. The record
  // therefore keeps the outer spaces and the newline, and ends without a trailing newline.
  EXPECT_EQ(record_of("xclip"), "-selection\nclipboard\n-in\n  halo\nsemua ");

  // The desktop layer's clipboard wins when installed.
  std::string got;
  // Once a writer is installed, copy_to_clipboard calls it instead of any helper, even though
  // xclip is still on PATH.
  launcher.set_clipboard_writer([&](const std::string& t) -> base::Status {
    got = t;
    return {};
  });
  ASSERT_TRUE(launcher.copy_to_clipboard("gtk"));
  EXPECT_EQ(got, "gtk");
}

TEST_F(RecordingPrograms, AFailingHelperIsAnError) {
  // With no Wayland display and no xclip, xsel is used, and its exit status 1 is reported in the
  // error.
  add_program("xsel", 1);
  unsetenv("WAYLAND_DISPLAY");
  const auto r = launcher.copy_to_clipboard("x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "xsel could not fill the clipboard (exit status 1)");
  // A big text and a helper that reads it all.
  add_program("wl-copy");
  // Setting WAYLAND_DISPLAY switches to wl-copy. The 1 MiB text (1 << 20 = 1048576 bytes) checks
  // that the whole input is written before the helper's result is awaited.
  setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  const std::string big(1 << 20, 'z');
  ASSERT_TRUE(launcher.copy_to_clipboard(big));
  // Unset before waiting so later cases start without a Wayland display.
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(record_of("wl-copy"), big);
}

}  // namespace
