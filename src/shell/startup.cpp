/*
 * Runs the app's start-up. load_dotenv fills the process environment, and setup runs its steps in
 * a fixed order, with each TRY returning the first error. With default options setup reads the
 * process environment, so .env values count only if load_dotenv ran first.
 */
#include "shell/startup.hpp"

#include <filesystem>
#include <system_error>

#include <spdlog/spdlog.h>

#include "db/schema.hpp"
#include "db/settings.hpp"
#include "shell/ai_config_env.hpp"
#include "shell/logger.hpp"
#include "shell/window_commands.hpp"

namespace shell {

void load_dotenv() {
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  // Without a working directory there is nowhere to start the search, so nothing is loaded.
  if (ec) return;
  load_dotenv_from(cwd, process_env_setter());
}

ShortcutHandler voice_shortcut_handler(App& app) {
  return [&app](const Shortcut& shortcut, ShortcutState state) {
    const bool only_alt = shortcut.alt && !shortcut.shift && !shortcut.control && !shortcut.super;
    // Alt+Shift+Space or Alt+Enter, for example, return here without emitting.
    if (!only_alt || shortcut.key != "Space") return;
    // Any state other than pressed emits the released event.
    app.emit(state == ShortcutState::pressed ? kVoicePressedEvent : kVoiceReleasedEvent, nullptr);
  };
}

base::Result<std::shared_ptr<AppState>> setup(App& app) {
  return setup(app, SetupOptions{});
}

base::Result<std::shared_ptr<AppState>> setup(App& app, const SetupOptions& options) {
  // Alt+Space is often taken by the window manager, and Wayland has no global
  // grabs: the app runs without the shortcut (the talk button still works).
  if (auto registered = app.register_global_shortcut(kVoiceShortcut, voice_shortcut_handler(app)); !registered) {
    logger().warn("voice shortcut {} not registered: {}", kVoiceShortcut, registered.error().text);
  }

  auto dir = TRY(app_data_dir(options.env));
  TRY(create_app_data_dir(dir));

  const auto path = choose_database_file(dir, options.copy_database);
  TRY(make_store_private(path));
  auto conn = TRY(db::Connection::open(path));
  TRY(db::use_durable_journal(conn));

  // The default options point this at the system clock.
  const models::Clock& clock = *options.clock;
  TRY(db::init_schema(conn, clock));
  auto settings = TRY(db::load_settings(conn));

  // Without a main window the settings are loaded but not applied, and setup still succeeds.
  if (Window* window = app.main_window()) {
    TRY(apply_window_settings(*window, settings));
  }

  auto ai_config = shell::ai_config_from_env(options.env);
  return std::make_shared<AppState>(std::move(conn), std::move(ai_config), clock);
}

}  // namespace shell
