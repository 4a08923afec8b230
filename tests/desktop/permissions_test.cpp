/*
 * Tests the permission gate built from the embedded app context, the resolution of permission JSON
 * into a set, the parsing of plugin command names, and FsScope, which decides which file paths the
 * page may reach. check_command sorts a command into allowed, denied or app_command by the
 * resolved set, the window label and whether the page is local. FsScope is filled with allow
 * calls, then asked about paths that it resolves on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/context.hpp"
#include "desktop/permissions.hpp"
#include "support/temp_dir.hpp"

namespace {

using desktop::GateVerdict;

// Builds the embedded context once per test process and reuses it; a failed build throws with the
// error text, failing whichever test first asks for it.
const desktop::AppContext& built_in() {
  static const auto context = [] {
    auto built = desktop::build_embedded_context();
    if (!built) throw std::runtime_error(built.error().text);
    return std::move(*built);
  }();
  return context;
}

TEST(PermissionGate, GrantsExactlyTheOperationsOfTheWindowCapability) {
  const auto& set = built_in().permissions;
  struct Case {
    const char* command;
    bool allowed;
  };
  // Each command is a module and an operation joined by a bar. The list mixes granted operations
  // with nearby ones that must stay closed, plus malformed names.
  const Case cases[] = {
      {"plugin:window|start_dragging", true},
      {"plugin:window|set_size", true},
      {"plugin:window|set_min_size", true},
      {"plugin:window|set_position", true},
      {"plugin:window|set_ignore_cursor_events", true},
      {"plugin:window|set_input_region", true},
      {"plugin:window|outer_position", true},
      {"plugin:window|outer_size", true},
      {"plugin:window|scale_factor", true},
      {"plugin:window|current_monitor", true},
      {"plugin:window|cursor_position", true},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:event|listen", true},
      {"plugin:event|unlisten", true},
      {"plugin:app|version", true},
      {"plugin:path|join", true},
      {"plugin:dialog|save", true},
      {"plugin:dialog|open", true},
      {"plugin:fs|read_file", true},
      {"plugin:fs|exists", true},
      {"plugin:fs|mkdir", true},
      {"plugin:fs|write_text_file", true},
      {"plugin:autostart|is_enabled", true},
      {"plugin:autostart|enable", true},
      {"plugin:updater|check", true},
      {"plugin:updater|download_and_install", true},
      {"plugin:process|restart", true},
      {"plugin:sound|play", true},
      {"plugin:menu|popup", true},
      {"plugin:tray|new", true},
      // Changes to the window beyond the granted ones.
      {"plugin:window|set_resizable", false},
      {"plugin:window|set_always_on_top", false},
      {"plugin:window|set_focus", false},
      {"plugin:window|hide", false},
      {"plugin:window|show", false},
      {"plugin:window|close", false},
      // File writes other than write_text_file, dialog questions, shortcuts, logging.
      {"plugin:fs|write_file", false},
      {"plugin:fs|remove", false},
      {"plugin:dialog|ask", false},
      {"plugin:dialog|confirm", false},
      {"plugin:global-shortcut|register", false},
      {"plugin:global-shortcut|unregister_all", false},
      {"plugin:log|log", false},
      {"plugin:nothing|here", false},
      {"plugin:window|", false},
      {"plugin:", false},
  };
  for (const auto& c : cases) {
    // The window label "main" and true for a local page are the conditions under which grants
    // hold, so only the command decides the verdict here.
    const auto decision = desktop::check_command(set, c.command, "main", true);
    EXPECT_EQ(decision.verdict, c.allowed ? GateVerdict::allowed : GateVerdict::denied) << c.command;
    if (!c.allowed) EXPECT_EQ(decision.message, std::string("Command ") + c.command + " not allowed by ACL");
  }
  // Every operation of the grants (the written set, the input region and the
  // sound effects), and nothing else.
  EXPECT_EQ(set.allowed.size(), 115u);
  // App commands, the names without the plugin prefix, are not looked up in the set, as the next
  // test shows.
  EXPECT_FALSE(set.check_app_commands);
}

TEST(PermissionGate, AppCommandsPassUncheckedAndGrantsHoldOnlyForMainAndLocalPages) {
  const auto& set = built_in().permissions;
  // The prefix match is case-sensitive, so "Plugin:" with a capital counts as an app command, as
  // does the empty string.
  for (const char* name : {"bootstrap_voxa", "no_such_command", "Plugin:window|set_size", ""}) {
    EXPECT_EQ(desktop::check_command(set, name, "main", true).verdict, GateVerdict::app_command) << name;
  }
  // A granted command is still denied for a window other than main, or for a page that is not
  // local.
  EXPECT_EQ(desktop::check_command(set, "plugin:window|set_size", "other", true).verdict, GateVerdict::denied);
  EXPECT_EQ(desktop::check_command(set, "plugin:window|set_size", "main", false).verdict, GateVerdict::denied);
}

TEST(PermissionSet, RefusesUnknownPermissionsCyclesAndBadShapes) {
  using json = nlohmann::json;
  const json unknown = {{"permissions", json::object()},
                        {"capabilities", {{{"windows", {"main"}}, {"permissions", {"core:nope"}}}}}};
  // A capability naming a permission that no entry defines fails with that permission's name.
  EXPECT_EQ(desktop::resolve_permissions(unknown).error(), "unknown permission core:nope");
  // Sets that include each other cannot resolve, and a document that is not an object is refused
  // as well.
  const json cycle = {{"sets", {{"a", {"b"}}, {"b", {"a"}}}},
                      {"capabilities", {{{"windows", {"main"}}, {"permissions", {"a"}}}}}};
  EXPECT_FALSE(desktop::resolve_permissions(cycle).has_value());
  EXPECT_FALSE(desktop::resolve_permissions(json::array()).has_value());
  // Window names in a capability may be globs: ma* covers main but not panel.
  const json glob = {{"permissions", {{"x:y", {{"module", "x"}, {"allow", {"op"}}}}}},
                     {"capabilities", {{{"windows", {"ma*"}}, {"permissions", {"x:y"}}}}}};
  auto resolved = desktop::resolve_permissions(glob);
  ASSERT_TRUE(resolved.has_value());
  EXPECT_TRUE(resolved->allows("plugin:x|op", "main", true));
  EXPECT_FALSE(resolved->allows("plugin:x|op", "panel", true));
}

TEST(PluginCommand, SplitsModuleAndOperation) {
  auto parsed = desktop::parse_plugin_command("plugin:fs|read_file");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->module, "fs");
  EXPECT_EQ(parsed->operation, "read_file");
  // Refused are a name without the plugin prefix, one with no bar, and one whose module or
  // operation is empty.
  for (const char* bad : {"fs|read_file", "plugin:fs", "plugin:|x", "plugin:fs|"})
    EXPECT_FALSE(desktop::parse_plugin_command(bad).has_value()) << bad;
}

class FsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "drop" / "inner");
    for (const char* name : {"picked.txt", "other.txt", "drop/a.txt", "drop/inner/b.txt"})
      std::ofstream(dir.path() / name) << name;
    // One link inside the dropped folder points to a file outside it, and a link to itself makes
    // any path through it unresolvable.
    std::filesystem::create_symlink(dir.path() / "other.txt", dir.path() / "drop" / "link.txt");
    std::filesystem::create_symlink(dir.path() / "drop" / "loop", dir.path() / "drop" / "loop");
    // The second argument says whether the allowance covers everything under the path. The third,
    // given only for the save target, makes it writable, and that target need not exist yet.
    scope.allow(dir.path() / "picked.txt", false);
    scope.allow(dir.path() / "drop", true);
    scope.allow(dir.path() / "backup.txt", false, true);  // the save target
  }
  testing_support::TempDir dir;
  desktop::FsScope scope;
};

TEST_F(FsScopeTest, ReachesOnlyDroppedAndPickedPaths) {
  const auto root = dir.path();
  struct Case {
    std::filesystem::path path;
    bool allowed;
  };
  // Paths are judged after resolving them on disk: a link or a .. leading out of an allowed folder
  // is refused, and relative paths never match. A new name under a dropped folder is still
  // reachable.
  const Case cases[] = {
      {root / "picked.txt", true},
      {root / "drop", true},
      {root / "drop" / "a.txt", true},
      {root / "drop" / "inner" / "b.txt", true},
      {root / "drop" / "new-file.txt", true},
      {root / "other.txt", false},
      {root / "drop" / ".." / "other.txt", false},
      {root / "drop" / "link.txt", false},  // a link out of the folder leads elsewhere
      {root / "drop-sibling", false},
      {root, false},
      {"picked.txt", false},  // relative paths are never in scope
      {root / "drop" / "inner" / "", true},
      {root / "drop" / "inner" / "." / "b.txt", true},
      // Past a missing name ".." is only tidied away; that must not land on a link leading out.
      {root / "drop" / "missing" / ".." / "link.txt", false},
      {root / "drop" / "missing" / ".." / ".." / "other.txt", false},
      // A path that cannot be resolved has no answer, so it is refused.
      {root / "drop" / "loop" / "x" / ".." / ".." / "a.txt", false},
      {root / "backup.txt", true},
  };
  for (const auto& c : cases) EXPECT_EQ(scope.is_allowed(c.path), c.allowed) << c.path;
}

TEST_F(FsScopeTest, OnlyTheSaveTargetMayBeWritten) {
  const auto root = dir.path();
  using desktop::FsAccess;
  // Write access comes only from the writable allowance; picked files and dropped folders, new
  // names inside them included, stay read-only.
  EXPECT_TRUE(scope.is_allowed(root / "backup.txt", FsAccess::write));
  for (const auto& path :
       {root / "picked.txt", root / "drop" / "a.txt", root / "drop" / "new-file.txt", root / "other.txt"})
    EXPECT_FALSE(scope.is_allowed(path, FsAccess::write)) << path;
  const std::string dropped = (root / "drop" / "a.txt").string();
  EXPECT_EQ(scope.check(dropped, FsAccess::write).error(), "forbidden path: " + dropped);
  // On success, check answers the path itself; read access is what is asked when no access is
  // given.
  EXPECT_EQ(*scope.check(dropped), std::filesystem::path(dropped));
}

TEST_F(FsScopeTest, RefusalNamesThePathAsGiven) {
  const std::string asked = (dir.path() / "drop" / ".." / "other.txt").string();
  EXPECT_EQ(scope.check(asked).error(), "forbidden path: " + asked);
  // The refusal repeats the path exactly as it was passed, unresolved, even when it is empty.
  EXPECT_EQ(scope.check("").error(), "forbidden path: ");
  EXPECT_EQ(scope.check("/etc/passwd").error(), "forbidden path: /etc/passwd");
  EXPECT_TRUE(scope.check((dir.path() / "picked.txt").string()).has_value());
}

}  // namespace
