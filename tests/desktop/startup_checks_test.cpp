/*
 * Tests two startup diagnostics. The first is the text shown when no display can be opened, built
 * from environment variables supplied through a fake lookup. The second is which program path a
 * start-at-login entry names. Fake executables are written into a temporary directory, so the PATH
 * search runs against real files and permission bits.
 */
#include "desktop/startup_checks.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Builds an environment lookup over a copied map, so each test states exactly which variables
// exist. A name missing from the map reads as unset (nullopt), which differs from a variable set
// to "".
desktop::EnvValue env_of(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// Covers three situations: only a Wayland display, an empty DISPLAY, and a DISPLAY that is set but
// cannot be opened. Only substrings are checked, so the wording around them may change.
TEST(StartupChecks, TheDisplayFailureSaysWhatIsMissingAndWhatToDo) {
  const auto wayland_only = desktop::display_failure_text(env_of({{"WAYLAND_DISPLAY", "wayland-0"}}));
  EXPECT_NE(wayland_only.find("only a Wayland display (WAYLAND_DISPLAY=wayland-0)"), std::string::npos);
  EXPECT_NE(wayland_only.find("XWayland"), std::string::npos);
  EXPECT_NE(wayland_only.find("DISPLAY=:0"), std::string::npos);

  // DISPLAY present but empty is treated the same as no display at all.
  const auto none = desktop::display_failure_text(env_of({{"DISPLAY", ""}}));
  EXPECT_NE(none.find("no display is set"), std::string::npos);
  EXPECT_NE(none.find("set DISPLAY"), std::string::npos);

  const auto unreachable = desktop::display_failure_text(env_of({{"DISPLAY", ":7"}, {"WAYLAND_DISPLAY", "w"}}));
  EXPECT_NE(unreachable.find("cannot open the X11 display :7"), std::string::npos);
}

// Creates parent directories, writes a shell header and gives the owner read, write and execute
// bits, so the file counts as an executable candidate.
void make_program(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, fs::perms::owner_all);
}

TEST(StartupChecks, StartAtLoginNamesTheInstalledProgramBeforeABuildTree) {
  testing_support::TempDir tmp;
  const fs::path build_tree = tmp.path() / "src" / "build" / "tavizo";
  const fs::path installed = tmp.path() / "home" / ".local" / "bin" / "tavizo";
  make_program(build_tree);

  // Nothing installed: the running program, by its resolved path.
  EXPECT_EQ(desktop::autostart_program(build_tree, "/nonexistent:relative/bin"), build_tree);
  // Installed on PATH: that one, so a rebuild or `make clean` does not break the entry.
  make_program(installed);
  // An empty directory comes first in PATH, so the search must move past a directory that lacks
  // the program.
  fs::create_directories(tmp.path() / "empty");
  const std::string path = (tmp.path() / "empty").string() + ":" + installed.parent_path().string();
  EXPECT_EQ(desktop::autostart_program(build_tree, path), installed);
  // A program that is not executable is not a candidate.
  fs::permissions(installed, fs::perms::owner_read | fs::perms::owner_write);
  // With the execute bits removed, the PATH copy is skipped and the answer falls back to the
  // running build-tree program.
  EXPECT_EQ(desktop::autostart_program(build_tree, path), build_tree);
  // The running program is itself installed: it is named.
  const fs::path system_one = tmp.path() / "usr" / "bin" / "tavizo";
  make_program(system_one);
  // The running program lives outside PATH and the PATH copy is still not executable, yet the
  // running path is returned.
  EXPECT_EQ(desktop::autostart_program(system_one, path), system_one);
}

}  // namespace
