/*
 * Tests the plugin operations that reach outside the process: file reads and writes checked
 * against an FsScope, updater endpoint checks and operations on an update::Service, and autostart
 * entries written under a config directory. The operations are chosen by name, the file ones also
 * taking JSON arguments. Each answers a JSON value or an error whose text the tests compare
 * exactly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/permissions.hpp"
#include "desktop/plugins/autostart.hpp"
#include "desktop/plugins/fs.hpp"
#include "desktop/plugins/updater.hpp"
#include "support/temp_dir.hpp"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Reads a whole file in binary mode, so the tests compare the written bytes exactly.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(FsPlugin, ReadsAndWritesOnlyInsideTheScope) {
  testing_support::TempDir dir;
  // The leading zero byte shows that read_file handles binary content, which it answers as an
  // encoded string.
  std::ofstream(dir / "dropped.bin", std::ios::binary) << std::string("\x00\x01hi", 4);
  std::ofstream(dir / "secret.txt") << "no";
  desktop::FsScope scope;
  scope.allow(dir / "dropped.bin", false);
  // The writable allowance holds for a file that does not exist yet.
  scope.allow(dir / "backup.txt", false, true);  // picked in the save dialog, not there yet

  const auto dropped = (dir / "dropped.bin").string();
  EXPECT_EQ(*desktop::fs_operation(scope, "read_file", {{"path", dropped}}), "AAFoaQ==");
  EXPECT_EQ(*desktop::fs_operation(scope, "exists", {{"path", dropped}}), true);
  const auto secret = (dir / "secret.txt").string();
  EXPECT_EQ(desktop::fs_operation(scope, "read_file", {{"path", secret}}).error(), "forbidden path: " + secret);
  EXPECT_EQ(desktop::fs_operation(scope, "read_text_file", {{"path", secret}}).error(), "forbidden path: " + secret);

  const auto backup = (dir / "backup.txt").string();
  ASSERT_TRUE(desktop::fs_operation(scope, "write_text_file", {{"path", backup}, {"contents", "TAVIZO_BACKUP::x"}}));
  EXPECT_EQ(slurp(backup), "TAVIZO_BACKUP::x");
  // The second write replaces the content entirely rather than appending to it.
  ASSERT_TRUE(desktop::fs_operation(scope, "write_text_file", {{"path", backup}, {"contents", "second"}}));
  EXPECT_EQ(slurp(backup), "second");
  // read_text_file_lines answers a JSON list of lines, here the single line written.
  EXPECT_EQ(*desktop::fs_operation(scope, "read_text_file_lines", {{"path", backup}}), json({"second"}));
  EXPECT_EQ(desktop::fs_operation(scope, "write_text_file", {{"path", secret}, {"contents", "x"}}).error(),
            "forbidden path: " + secret);
  EXPECT_EQ(slurp(secret), "no");
  // A write without contents fails on that argument, naming the command.
  EXPECT_TRUE(desktop::fs_operation(scope, "write_text_file", {{"path", backup}})
                  .error()
                  .text.starts_with("invalid args `contents` for command `plugin:fs|write_text_file`"));
  // Nothing but the two files is left in the folder: no temporary file survives.
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++count;
  // Three entries: the two files made first and the backup. A temporary file left by either write
  // would raise the count.
  EXPECT_EQ(count, 3);
}

TEST(FsPlugin, AFailedWriteLeavesTheTargetAlone) {
  testing_support::TempDir dir;
  fs::create_directory(dir / "folder");
  desktop::FsScope scope;
  // A folder allowed as a write target cannot be replaced by a file; the write fails and the
  // folder stays in place.
  scope.allow(dir / "folder", false, true);
  const auto target = (dir / "folder").string();
  EXPECT_FALSE(desktop::fs_operation(scope, "write_text_file", {{"path", target}, {"contents", "x"}}).has_value());
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(FsPlugin, ADroppedFolderIsReadOnlyAndOnlyRegularFilesAreRead) {
  testing_support::TempDir dir;
  fs::create_directory(dir / "drop");
  std::ofstream(dir / "drop" / "note.txt") << "keep";
  // mkfifo returns 0 on success; the assert stops the test if the pipe cannot be made.
  ASSERT_EQ(::mkfifo((dir / "drop" / "pipe").c_str(), 0600), 0);
  desktop::FsScope scope;
  scope.allow(dir / "drop", true);

  const auto note = (dir / "drop" / "note.txt").string();
  EXPECT_EQ(*desktop::fs_operation(scope, "read_text_file", {{"path", note}}), "keep");
  // A dropped folder grants reading only: both writing a file in it and making a folder in it are
  // refused with the path named.
  EXPECT_EQ(desktop::fs_operation(scope, "write_text_file", {{"path", note}, {"contents", "x"}}).error(),
            "forbidden path: " + note);
  const auto made = (dir / "drop" / "made").string();
  EXPECT_EQ(desktop::fs_operation(scope, "mkdir", {{"path", made}}).error(), "forbidden path: " + made);
  EXPECT_EQ(slurp(note), "keep");
  EXPECT_FALSE(fs::exists(made));
  // A FIFO would block the reader for good; it is refused at once.
  const auto pipe = (dir / "drop" / "pipe").string();
  EXPECT_EQ(desktop::fs_operation(scope, "read_file", {{"path", pipe}}).error(),
            "failed to read file " + pipe + ": it is not a regular file");
  // A flag of the wrong type is read as absent, not thrown.
  const auto nested = (dir / "drop" / "a" / "b").string();
  // With the flag read as absent, mkdir is not recursive, so the missing parent makes it fail.
  EXPECT_FALSE(desktop::fs_operation(scope, "mkdir", {{"path", nested}, {"recursive", "yes"}}).has_value());
}

TEST(FsPlugin, ASavedFileIsTheUsersAlone) {
  testing_support::TempDir dir;
  const auto target = dir / "tavizo-backup.tavizo";
  desktop::FsScope scope;
  scope.allow(target, false, true);
  // Even under a permissive umask nobody else may read the chats it holds.
  const mode_t old_mask = ::umask(0);
  const auto written = desktop::fs_operation(scope, "write_text_file", {{"path", target.string()}, {"contents", "x"}});
  ::umask(old_mask);
  ASSERT_TRUE(written);
  // Masking with perms::all drops the file-type bits, and the result must be read and write for
  // the owner only.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(FsPlugin, AReplacedFileKeepsItsPermissions) {
  testing_support::TempDir dir;
  const auto target = dir / "backup.txt";
  std::ofstream(target) << "old";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  desktop::FsScope scope;
  scope.allow(target, false, true);
  ASSERT_TRUE(desktop::fs_operation(scope, "write_text_file", {{"path", target.string()}, {"contents", "new"}}));
  EXPECT_EQ(slurp(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(UpdaterPlugin, RefusesAnEndpointThatIsNotHttpsAndAsksNoServerWithoutOne) {
  // One endpoint that is not https among several is enough to fail the whole list.
  EXPECT_EQ(
      desktop::check_updater_endpoints({"https://a.example/l.json", "http://updates.example.invalid/l.json"}).error(),
      "The configured updater endpoint must use a secure protocol like `https`.");
  EXPECT_TRUE(desktop::check_updater_endpoints({"https://updates.example.invalid/releases/latest.json"}));

  // The build's placeholder server is never looked up.
  update::Service service(
      {.endpoints = {"https://updates.tavizo.invalid/releases/latest.json"}, .current_version = "0.1.10"});
  // Both network operations refuse at once with the same message, and an operation the plugin
  // lacks gets its own refusal.
  EXPECT_EQ(desktop::updater_operation(service, "check").error(), "no update server is configured for this build");
  EXPECT_EQ(desktop::updater_operation(service, "download_and_install").error(),
            "no update server is configured for this build");
  EXPECT_EQ(desktop::updater_operation(service, "install").error(), "updater.install is not supported");
}

TEST(AutostartPlugin, WritesAndRemovesAnXdgEntry) {
  testing_support::TempDir dir;
  // The executable path contains a space, which the Exec line must quote.
  const desktop::Autostart autostart{dir.path() / "config", "/opt/Tavizo App/tavizo"};
  EXPECT_EQ(*desktop::autostart_operation(autostart, "is_enabled"), false);
  ASSERT_TRUE(desktop::autostart_operation(autostart, "enable"));
  EXPECT_EQ(*desktop::autostart_operation(autostart, "is_enabled"), true);
  const std::string entry = slurp(dir.path() / "config" / "autostart" / "tavizo.desktop");
  EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(entry.find("\nExec=\"/opt/Tavizo App/tavizo\"\n"), std::string::npos);
  ASSERT_TRUE(desktop::autostart_operation(autostart, "disable"));
  EXPECT_EQ(*desktop::autostart_operation(autostart, "is_enabled"), false);
  // Disabling twice succeeds, so disable does not fail when the entry is already absent.
  ASSERT_TRUE(desktop::autostart_operation(autostart, "disable"));  // already off is fine
}

TEST(AutostartPlugin, TheExecLineQuotesAndEscapesThePath) {
  struct Case {
    const char* executable;
    const char* exec;
  };
  // Expected Exec values as raw strings: the path is wrapped in double quotes and % is doubled.
  // Quote, dollar, backtick and backslash each get a backslash that is itself escaped, so one
  // backslash in the path becomes four. An embedded newline is written as the two characters
  // backslash and n, so it cannot start a Hidden line.
  const Case cases[] = {
      {"/usr/bin/tavizo", R"(Exec="/usr/bin/tavizo")"},
      {"/opt/100% \"T\"/$x`y`", R"(Exec="/opt/100%% \\"T\\"/\\$x\\`y\\`")"},
      {"/opt/a\\b/tavizo", R"(Exec="/opt/a\\\\b/tavizo")"},
      {"/opt/line\nHidden=true/tavizo", R"(Exec="/opt/line\nHidden=true/tavizo")"},
  };
  for (const auto& c : cases) {
    testing_support::TempDir dir;
    const desktop::Autostart autostart{dir.path(), c.executable};
    ASSERT_TRUE(autostart.enable());
    const std::string entry = slurp(dir.path() / "autostart" / "tavizo.desktop");
    EXPECT_NE(entry.find(std::string("\n") + c.exec + "\n"), std::string::npos) << entry;
    // No line of the entry may start with Hidden=true, which would disable the entry.
    EXPECT_EQ(entry.find("\nHidden=true"), std::string::npos) << entry;
  }
}

TEST(AutostartPlugin, TheEntryIsReadAsAKeyFile) {
  // The session reads the entry as a key file: spacing around "=", comments
  // and keys of other groups count the way the desktop counts them.
  struct Case {
    const char* text;
    bool enabled;
  };
  // The entry counts as enabled only inside a [Desktop Entry] group. There, Hidden=true or
  // X-GNOME-Autostart-enabled=false disables it, spaces around = included. Comments, keys in other
  // groups, and values other than true or false change nothing.
  const Case cases[] = {
      {"[Desktop Entry]\nExec=tavizo\n", true},
      {"[Desktop Entry]\nExec=tavizo\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden=true\nExec=tavizo\n", false},
      {"[Desktop Entry]\nExec=tavizo\nHidden = true\n", false},
      {"[Desktop Entry]\nExec=tavizo\nHidden=false\n", true},
      {"[Desktop Entry]\nExec=tavizo\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=tavizo\nX-GNOME-Autostart-enabled = false\n", false},
      {"[Desktop Entry]\nExec=tavizo\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\nExec=tavizo\n# Hidden=true\n", true},
      {"[Desktop Entry]\nExec=tavizo\n[Desktop Action off]\nHidden=true\n", true},
      {"[Desktop Entry]\nExec=tavizo\nHidden=maybe\n", true},
      {"[Other]\nExec=tavizo\n", false},
      {"not a key file\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    testing_support::TempDir dir;
    const desktop::Autostart autostart{dir.path(), "/usr/bin/tavizo"};
    fs::create_directories(dir / "autostart");
    std::ofstream(dir / "autostart" / "tavizo.desktop") << c.text;
    EXPECT_EQ(autostart.is_enabled(), c.enabled) << c.text;
    EXPECT_EQ(*desktop::autostart_operation(autostart, "is_enabled"), c.enabled) << c.text;
  }
}

TEST(AutostartPlugin, AnUnknownOperationIsRefused) {
  testing_support::TempDir dir;
  const desktop::Autostart autostart{dir.path(), "/usr/bin/tavizo"};
  // The refusal names the full plugin command and the operation as asked.
  EXPECT_EQ(desktop::autostart_operation(autostart, "toggle").error(),
            "plugin:autostart|toggle is not supported by this shell");
}

}  // namespace
