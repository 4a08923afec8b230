/*
 * Startup setup is checked end to end against a fake app and a temporary XDG data home. Setup
 * creates the data directory and the SQLite store, registers the alt+space shortcut, applies
 * stored or default window placement and reads the OpenAI key from the environment. Each test
 * builds its options through the fixture, which always sets XDG_DATA_HOME under the temp dir. It
 * then inspects the fake app's window calls, shortcuts and emitted events, or the error that setup
 * returns. The read-only case runs setup as an unprivileged user in a forked child.
 */
#include "shell/startup.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "db/settings.hpp"
#include "fakes.hpp"
#include "shell/logger.hpp"
#include "shell/window_commands.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using shell_testing::FakeApp;
using shell_testing::map_env;
using Calls = std::vector<std::string>;

struct Setup : ::testing::Test {
  testing_support::TempDir tmp;
  testing_support::FakeClock clock;
  // Two levels below the temp dir, so setup has to create nested directories; dir is where the
  // store is expected.
  fs::path data_home = tmp.path() / "deep" / "data";
  fs::path dir = data_home / "com.tavizo.desktop";

  // A caller's own XDG_DATA_HOME wins, because emplace does not overwrite a key that is already
  // present.
  shell::SetupOptions options(std::map<std::string, std::string> extra = {}) {
    extra.emplace("XDG_DATA_HOME", data_home.string());
    shell::SetupOptions o;
    o.env = map_env(std::move(extra));
    o.clock = &clock;
    return o;
  }
};

TEST_F(Setup, FreshStartCreatesTheDirectoryDatabaseAndAppliesTheDefaults) {
  FakeApp app;
  // The key arrives padded with spaces and is expected back trimmed.
  auto state = shell::setup(app, options({{"OPENAI_API_KEY", " key "}}));
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ(app.shortcuts, (std::vector<std::string>{"alt+space"}));
  EXPECT_TRUE(fs::is_regular_file(dir / "kesto.sqlite3"));
  // With nothing stored, the defaults are applied in this order: minimum size, size, position,
  // then always-on-top.
  EXPECT_EQ(app.window.calls,
            (Calls{"set_min_size 200x206", "set_size 240x240", "set_position 80,80", "set_always_on_top true"}));
  EXPECT_EQ((*state)->ai.openai_api_key, "key");
  EXPECT_FALSE((*state)->db.broken());
  const auto settings = shell::with_db(**state, [](db::Connection& c) { return db::load_settings(c); });
  ASSERT_TRUE(settings) << settings.error();
}

TEST_F(Setup, StoredPlacementIsRestoredOnTheNextStart) {
  {
    FakeApp app;
    auto state = shell::setup(app, options());
    ASSERT_TRUE(state) << state.error();
    // The negative x must survive the store round trip unchanged.
    app.window.position = {-1200, 40};
    app.window.size = {320, 330};
    // Stores the placement the fake window reports; the next start must restore exactly this size,
    // position and always-on-top flag.
    ASSERT_TRUE(shell::capture_window_state(app, **state, false, 1.1, 0.7));
  }
  FakeApp app;
  ASSERT_TRUE(shell::setup(app, options()));
  EXPECT_EQ(app.window.calls,
            (Calls{"set_min_size 200x206", "set_size 320x330", "set_position -1200,40", "set_always_on_top false"}));
}

TEST_F(Setup, RefusedShortcutIsLoggedAndSetupGoesOn) {
  auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
  // The sink is attached for the setup call only and removed right after, so it holds just the
  // lines setup logged.
  shell::logger().sinks().push_back(sink);
  FakeApp app;
  app.shortcut_error = "global-shortcut: HotKey already registered";
  auto state = shell::setup(app, options());
  shell::logger().sinks().pop_back();
  ASSERT_TRUE(state) << state.error();
  EXPECT_TRUE(fs::exists(dir / "kesto.sqlite3"));
  const auto lines = sink->last_formatted();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("HotKey already registered"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("warn"), std::string::npos) << lines[0];
}

TEST_F(Setup, ShortcutHandlerEmitsOnlyForAltSpace) {
  FakeApp app;
  ASSERT_TRUE(shell::setup(app, options()));
  ASSERT_TRUE(app.handler);
  const shell::Shortcut alt_space{.alt = true, .key = "Space"};
  // Only plain alt+Space emits, once for the press and once for the release. Extra modifiers, no
  // alt, or another key emit nothing, so the two events come from these first two calls.
  app.handler(alt_space, shell::ShortcutState::pressed);
  app.handler(alt_space, shell::ShortcutState::released);
  app.handler({.alt = true, .shift = true, .key = "Space"}, shell::ShortcutState::pressed);
  app.handler({.alt = true, .control = true, .key = "Space"}, shell::ShortcutState::pressed);
  app.handler({.alt = true, .super = true, .key = "Space"}, shell::ShortcutState::pressed);
  app.handler({.key = "Space"}, shell::ShortcutState::pressed);
  app.handler({.alt = true, .key = "KeyA"}, shell::ShortcutState::pressed);
  ASSERT_EQ(app.events.size(), 2u);
  EXPECT_EQ(app.events[0].first, "kesto://voice-shortcut-pressed");
  EXPECT_TRUE(app.events[0].second.is_null());
  EXPECT_EQ(app.events[1].first, "kesto://voice-shortcut-released");
  EXPECT_TRUE(app.events[1].second.is_null());
}

TEST_F(Setup, NoMainWindowIsFine) {
  FakeApp app;
  app.has_window = false;
  ASSERT_TRUE(shell::setup(app, options()));
  EXPECT_TRUE(app.window.calls.empty());
}

TEST_F(Setup, WindowFailureIsASetupError) {
  FakeApp app;
  app.window.fail["set_position"] = "cannot move window";
  const auto failed = shell::setup(app, options());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "cannot move window");
}

TEST_F(Setup, NoDataDirectoryIsASetupError) {
  FakeApp app;
  shell::SetupOptions o;
  // The environment is empty, with no XDG_DATA_HOME at all, so setup has no data directory to use.
  o.env = map_env({});
  o.clock = &clock;
  EXPECT_FALSE(shell::setup(app, o));
}

TEST_F(Setup, FileInPlaceOfTheDataDirectoryIsASetupError) {
  fs::create_directories(data_home);
  // A regular file sits where the app's directory should go, and the error must name that path.
  std::ofstream(dir) << "x";
  FakeApp app;
  const auto failed = shell::setup(app, options());
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().text.find(dir.string()), std::string::npos) << failed.error();
}

TEST_F(Setup, UnopenableDatabaseIsASetupError) {
  // The database path is taken by a directory: the open fails with SQLite's message.
  fs::create_directories(dir / "kesto.sqlite3");
  FakeApp app;
  const auto failed = shell::setup(app, options());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "unable to open database file");
}

TEST_F(Setup, ForeignFileIsASetupErrorAndStaysUntouched) {
  fs::create_directories(dir);
  // 2048 bytes of 'z' that SQLite refuses; the size check shows setup neither overwrote nor
  // truncated the file.
  std::ofstream(dir / "kesto.sqlite3", std::ios::binary) << std::string(2048, 'z');
  FakeApp app;
  const auto failed = shell::setup(app, options());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "file is not a database");
  EXPECT_EQ(fs::file_size(dir / "kesto.sqlite3"), 2048u);
}

// What setup answers when run as an ordinary user, in a child process: a
// root test run writes through any file mode, so it takes the user that owns
// nothing ("nobody") and hands it the tree. Empty when setup succeeded.
std::string setup_error_as_a_user(const fs::path& tree, shell::SetupOptions options) {
  constexpr uid_t kNobody = 65534;
  if (::geteuid() == 0) {
    for (const auto& entry : fs::recursive_directory_iterator(tree))
      (void)!::lchown(entry.path().c_str(), kNobody, kNobody);
    (void)!::lchown(tree.c_str(), kNobody, kNobody);
  }
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  // The child sends the error text through the pipe and exits 0. Exit code 2 means it could not
  // drop to the user. Any non-zero or abnormal end reaches the test as "the child failed" instead
  // of text.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    // Groups are dropped first and the uid is set last, because once setuid moves to a non-root
    // user the process can no longer change its groups.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(2);
    FakeApp app;
    const auto state = shell::setup(app, options);
    const std::string said = state ? "" : state.error().text;
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[256];
  // Reads until the child exits and its end closes; the parent closed its own write end first,
  // otherwise read would never see end of file.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed";
  return said;
}

TEST_F(Setup, AReadOnlyStoreStaysReadOnlyAndTheStartSaysItCannotWrite) {
  {
    FakeApp app;
    ASSERT_TRUE(shell::setup(app, options()));
  }
  const fs::path store = dir / "kesto.sqlite3";
  // For both modes the store is expected at 0400 afterwards: setup removes the group and other
  // read bits of 0444 but never adds write.
  for (const unsigned mode : {0400u, 0444u}) {
    fs::permissions(store, fs::perms(mode), fs::perm_options::replace);
    EXPECT_EQ(setup_error_as_a_user(tmp.path(), options()), "attempt to write a readonly database") << std::oct << mode;
    EXPECT_EQ(fs::status(store).permissions() & fs::perms::mask, fs::perms(0400)) << std::oct << mode;
  }
  // Made writable again by its user, the same store starts, also when the
  // read-only attempts left journal files with the read-only mode.
  fs::permissions(store, fs::perms(0644), fs::perm_options::replace);
  // Empty text means setup succeeded as that user, and the mode is then expected at 0600, again
  // without group and other bits.
  EXPECT_EQ(setup_error_as_a_user(tmp.path(), options()), "");
  EXPECT_EQ(fs::status(store).permissions() & fs::perms::mask, fs::perms(0600));
}

TEST(SetupMessage, PrefixIsFixed) {
  EXPECT_STREQ(shell::kSetupFailurePrefix, "Failed to setup app: error encountered during setup hook: ");
}

}  // namespace
