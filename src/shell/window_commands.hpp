#pragma once

#include <string>

#include "base/result.hpp"
#include "models/limits.hpp"
#include "models/records.hpp"
#include "shell/app_state.hpp"
#include "shell/app_ports.hpp"

namespace shell {

using models::kMinWindowHeight;
using models::kMinWindowWidth;
inline constexpr const char* kMainWindowMissing = "main window not found";

// Puts a stored placement on a window: minimum size 200 x 206, the size raised
// to that minimum, the position, then always-on-top. The first failing call ends
// it with that call's message; the later calls are not made. Scale and opacity
// are the page's to apply.
base::Status apply_window_settings(Window& window, const models::WindowSettings& settings);

// Sets the flag on the window `main`, reads its outer position and size and
// stores them with the snapshot's scale and opacity. The lock is held only for
// the store step.
base::Status persist_window_state(App& app, AppState& state, const models::WindowSnapshotInput& snapshot);

// The command `capture_window_state`.
base::Status capture_window_state(App& app, AppState& state, bool always_on_top, double scale, double opacity);

// Sets the flag, then stores it with the stored scale and opacity and the
// window's current placement.
base::Status update_always_on_top(App& app, AppState& state, bool always_on_top);

}  // namespace shell
