#include "shell/startup.hpp"

#include <filesystem>
#include <system_error>

#include <spdlog/spdlog.h>

#include "db/schema.hpp"
#include "db/settings.hpp"
#include "shell/ai_config.hpp"
#include "shell/log.hpp"
#include "shell/window_commands.hpp"

namespace shell {

void load_dotenv() {
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  if (ec) return;
  load_dotenv_from(cwd, process_env_setter());
}

ShortcutHandler voice_shortcut_handler(App& app) {
  return [&app](const Shortcut& shortcut, ShortcutState state) {
    const bool only_alt = shortcut.alt && !shortcut.shift && !shortcut.control && !shortcut.super;
    if (!only_alt || shortcut.key != "Space") return;
    app.emit(state == ShortcutState::pressed ? kVoicePressedEvent : kVoiceReleasedEvent, nullptr);
  };
}

std::expected<std::shared_ptr<AppState>, std::string> setup(App& app) {
  return setup(app, SetupOptions{});
}

std::expected<std::shared_ptr<AppState>, std::string> setup(App& app, const SetupOptions& options) {
  // Alt+Space is often taken by the window manager, and Wayland has no global
  // grabs: the app runs without the shortcut (the talk button still works).
  if (auto registered = app.register_global_shortcut(kVoiceShortcut, voice_shortcut_handler(app)); !registered) {
    logger().warn("voice shortcut {} not registered: {}", kVoiceShortcut, registered.error());
  }

  auto dir = app_data_dir(options.env);
  if (!dir) return std::unexpected(dir.error());
  if (auto made = create_app_data_dir(*dir); !made) return std::unexpected(made.error());

  const auto path = choose_database_file(*dir, options.copy_database);
  if (auto private_store = make_store_private(path); !private_store) return std::unexpected(private_store.error());
  auto conn = db::Connection::open(path);
  if (!conn) return std::unexpected(conn.error());

  const models::Clock& clock = *options.clock;
  if (auto schema = db::init_schema(*conn, clock); !schema) return std::unexpected(schema.error());
  auto settings = db::load_settings(*conn);
  if (!settings) return std::unexpected(settings.error());

  if (Window* window = app.main_window()) {
    if (auto applied = apply_window_settings(*window, *settings); !applied) return std::unexpected(applied.error());
  }

  auto ai_config = shell::ai_config_from_env(options.env);
  return std::make_shared<AppState>(std::move(*conn), std::move(ai_config), clock);
}

}  // namespace shell
