/*
 * Window placement is applied from stored settings and captured back into the settings row, using
 * fake windows and apps that record each call and can be told to fail a named one.
 * apply_window_settings runs directly on a FakeWindow. The capture and always-on-top commands run
 * on a fresh command state, and the fixture reads its stored settings back through with_db. Tests
 * pin the order of window calls and the 200 by 206 minimum size. They also check that a failed
 * window call or a missing window leaves the stored row as it was.
 */
#include "shell/window_commands.hpp"

#include <gtest/gtest.h>

#include "db/schema.hpp"
#include "db/settings.hpp"
#include "fakes.hpp"
#include "support/command_state.hpp"
#include "support/fake_clock.hpp"

namespace {

using shell_testing::FakeApp;
using shell_testing::FakeWindow;
using Calls = std::vector<std::string>;

TEST(ApplyWindowSettings, RaisesToTheMinimumAndKeepsNegativePositions) {
  FakeWindow window;
  models::WindowSettings settings;
  settings.position_x = -30;
  settings.position_y = 40;
  // 150x100 is below the minimum and is raised to 200x206; scale and opacity produce no window
  // call.
  settings.width = 150;
  settings.height = 100;
  settings.always_on_top = false;
  settings.scale = 3.0;
  settings.opacity = 0.1;
  ASSERT_TRUE(shell::apply_window_settings(window, settings));
  EXPECT_EQ(window.calls,
            (Calls{"set_min_size 200x206", "set_size 200x206", "set_position -30,40", "set_always_on_top false"}));
}

TEST(ApplyWindowSettings, FirstFailureStopsTheRest) {
  // Each operation is failed in turn, in call order: the last recorded call is the one that
  // failed, and its error comes back unchanged.
  for (const std::string op : {"set_min_size", "set_size", "set_position", "set_always_on_top"}) {
    FakeWindow window;
    window.fail[op] = op + " refused";
    models::WindowSettings settings;
    const auto applied = shell::apply_window_settings(window, settings);
    ASSERT_FALSE(applied) << op;
    EXPECT_EQ(applied.error(), op + " refused");
    EXPECT_EQ(window.calls.back().rfind(op, 0), 0u) << op;  // nothing after the failing call
  }
}

struct WindowCommands : ::testing::Test {
  testing_support::FakeClock clock;
  FakeApp app;
  std::shared_ptr<shell::AppState> state;

  void SetUp() override {
    state = testing_support::make_command_state(clock);
    ASSERT_TRUE(state);
  }

  models::WindowSettings stored() {
    return shell::with_db(*state, [](db::Connection& c) { return db::load_settings(c); }).value();
  }
};

TEST_F(WindowCommands, CaptureStoresWhatTheWindowReportsAndTheSnapshot) {
  app.window.position = {1500, 900};
  app.window.size = {300, 320};
  // The fixed clock time is stored as updated_at with an explicit UTC offset.
  clock.set_utc("2026-02-03T04:05:06");
  ASSERT_TRUE(shell::capture_window_state(app, *state, false, 1.3, 0.8));
  const auto s = stored();
  EXPECT_EQ(s.position_x, 1500);
  EXPECT_EQ(s.position_y, 900);
  EXPECT_EQ(s.width, 300u);
  EXPECT_EQ(s.height, 320u);
  EXPECT_FALSE(s.always_on_top);
  EXPECT_EQ(s.scale, 1.3);
  EXPECT_EQ(s.opacity, 0.8);
  EXPECT_EQ(s.updated_at, "2026-02-03T04:05:06+00:00");
  // The always-on-top flag passed to the capture is also applied to the window.
  EXPECT_FALSE(app.window.always_on_top);

  // Scale and opacity are stored as reported; a small window is stored at the minimum.
  app.window.size = {50, 60};
  // 50x60 is stored as 200x206, while scale 9.0 and opacity 0.0 are stored as given.
  ASSERT_TRUE(shell::capture_window_state(app, *state, true, 9.0, 0.0));
  EXPECT_EQ(stored().scale, 9.0);
  EXPECT_EQ(stored().opacity, 0.0);
  EXPECT_EQ(stored().width, 200u);
  EXPECT_EQ(stored().height, 206u);
}

TEST_F(WindowCommands, UpdateAlwaysOnTopKeepsStoredScaleAndOpacity) {
  ASSERT_TRUE(shell::capture_window_state(app, *state, false, 1.2, 0.9));
  app.window.position = {10, 20};
  app.window.size = {400, 410};
  app.window.calls.clear();
  ASSERT_TRUE(shell::update_always_on_top(app, *state, true));
  const auto s = stored();
  EXPECT_TRUE(s.always_on_top);
  EXPECT_EQ(s.scale, 1.2);
  EXPECT_EQ(s.opacity, 0.9);
  EXPECT_EQ(s.position_x, 10);
  EXPECT_EQ(s.width, 400u);
  // The flag is set twice, then position and size are read, so the row gets the window's current
  // placement while the earlier scale and opacity are kept.
  EXPECT_EQ(app.window.calls,
            (Calls{"set_always_on_top true", "set_always_on_top true", "outer_position", "outer_size"}));
}

TEST_F(WindowCommands, NoMainWindowLeavesTheRowUnchanged) {
  const auto before = stored();
  app.has_window = false;
  // Both commands fail with the same message when the app has no main window.
  EXPECT_EQ(shell::capture_window_state(app, *state, false, 2.0, 0.5).error(), "main window not found");
  EXPECT_EQ(shell::update_always_on_top(app, *state, false).error(), "main window not found");
  EXPECT_EQ(stored(), before);
}

TEST_F(WindowCommands, AFailingWindowCallStoresNothing) {
  const auto before = stored();
  // Each operation is failed on a fresh app; the capture returns that operation's error and the
  // row compares equal to its earlier copy.
  for (const std::string op : {"set_always_on_top", "outer_position", "outer_size"}) {
    FakeApp local;
    local.window.fail[op] = "no " + op;
    EXPECT_EQ(shell::capture_window_state(local, *state, false, 2.0, 0.5).error(), "no " + op);
  }
  EXPECT_EQ(stored(), before);
}

TEST_F(WindowCommands, DatabaseErrorComesBackAsItsMessage) {
  // Dropping the settings table makes the store write fail, and the returned error names the
  // table.
  ASSERT_TRUE(shell::with_db(*state, [](db::Connection& c) { return c.exec("DROP TABLE settings"); }));
  const auto failed = shell::capture_window_state(app, *state, false, 1.0, 1.0);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().text.find("settings"), std::string::npos) << failed.error();
  EXPECT_FALSE(app.window.always_on_top);  // the flag already applied stays applied
}

}  // namespace
