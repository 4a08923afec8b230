/*
 * Moves the main window's placement between the window and the stored settings.
 * apply_window_settings puts stored values on a window, and persist_window_state reads the window
 * back and saves it. The two command functions feed persist_window_state. Width and height are
 * raised to the minimum in both directions.
 */
#include "shell/window_commands.hpp"

#include <algorithm>

#include "db/settings.hpp"

namespace shell {

base::Status apply_window_settings(Window& window, const models::WindowSettings& settings) {
  if (auto done = window.set_min_size({kMinWindowWidth, kMinWindowHeight}); !done) return done;
  // A stored 150 x 300 is applied as 200 x 300.
  const LogicalSize size{std::max(settings.width, kMinWindowWidth), std::max(settings.height, kMinWindowHeight)};
  if (auto done = window.set_size(size); !done) return done;
  if (auto done = window.set_position({settings.position_x, settings.position_y}); !done) return done;
  return window.set_always_on_top(settings.always_on_top);
}

base::Status persist_window_state(App& app, AppState& state, const models::WindowSnapshotInput& snapshot) {
  Window* window = app.main_window();
  if (!window) return std::unexpected(kMainWindowMissing);
  // The flag is set before anything is stored, so a later failure leaves the window changed but
  // the stored settings as they were.
  if (auto done = window->set_always_on_top(snapshot.always_on_top); !done) return done;
  const auto position = TRY(window->outer_position());
  const auto size = TRY(window->outer_size());
  return with_db_transaction(state, [&](db::Connection& conn) {
    // The saved size is raised to the minimum too, so a value below it never reaches the store.
    return db::save_settings(conn, *state.clock, snapshot, position.x, position.y,
                             std::max(size.width, kMinWindowWidth), std::max(size.height, kMinWindowHeight));
  });
}

base::Status capture_window_state(App& app, AppState& state, bool always_on_top, double scale, double opacity) {
  return persist_window_state(app, state, models::WindowSnapshotInput{always_on_top, scale, opacity});
}

base::Status update_always_on_top(App& app, AppState& state, bool always_on_top) {
  Window* window = app.main_window();
  if (!window) return std::unexpected(kMainWindowMissing);
  if (auto done = window->set_always_on_top(always_on_top); !done) return done;
  // The stored scale and opacity are loaded so the save changes only the flag and the placement.
  const auto stored = TRY(with_db(state, [](db::Connection& conn) { return db::load_settings(conn); }));
  // persist_window_state sets the same flag on the window once more before it saves.
  return persist_window_state(app, state, models::WindowSnapshotInput{always_on_top, stored.scale, stored.opacity});
}

}  // namespace shell
