#pragma once

namespace desktop {

// The whole program: .env, plugins, the configuration built on its own
// thread, GTK, the window `main`, the setup step and the event loop.
// Returns the exit code: 0 when the window was closed, 101 for a start-up
// failure (with its message on standard error).
int run(int argc, char** argv);

}  // namespace desktop
