#pragma once

#include <memory>
#include <string>

#include "base/result.hpp"
#include "models/clock.hpp"
#include "shell/app_state.hpp"
#include "shell/data_dir.hpp"
#include "shell/env.hpp"
#include "shell/app_ports.hpp"

namespace shell {

inline constexpr const char* kVoiceShortcut = "alt+space";
inline constexpr const char* kVoicePressedEvent = "kesto://voice-shortcut-pressed";
inline constexpr const char* kVoiceReleasedEvent = "kesto://voice-shortcut-released";
inline constexpr const char* kSetupFailurePrefix = "Failed to setup app: error encountered during setup hook: ";

// Start-up step 1: the first .env from the working directory upwards; its
// values replace the environment. Missing, unreadable or malformed: silent.
void load_dotenv();

// The voice shortcut's handler: exactly {Alt} + Space emits the pressed or the
// released event with payload null; any other combination does nothing.
ShortcutHandler voice_shortcut_handler(App& app);

// What setup reads from the outside world; tests replace each part.
struct SetupOptions {
  EnvLookup env = process_env();
  const models::Clock* clock = &models::system_clock();
  DatabaseCopier copy_database = copy_database_atomically;
};

// The setup step: registers the voice shortcut (a refusal is logged and setup
// goes on), creates the data directory, chooses and opens the database,
// creates or migrates the schema, loads the window settings and applies them
// to the window `main` when there is one, reads AiConfig, and builds AppState.
// The error text is the failing step's text.
base::Result<std::shared_ptr<AppState>> setup(App& app);
base::Result<std::shared_ptr<AppState>> setup(App& app, const SetupOptions& options);

}  // namespace shell
