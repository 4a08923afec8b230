#pragma once

#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "desktop/context.hpp"
#include "desktop/run_options.hpp"
#include "shell/dispatcher.hpp"
#include "shell/app_ports.hpp"

namespace desktop {

struct AppCore;

// The application handle on GTK + WebKit: the window `main` with its webview,
// the asset server, the bridge and its permission gate, events and shortcuts.
// Lives on the main thread; `emit` may be called from any thread, and
// `main_window` from the thread of the synchronous commands too. The parts
// live in their own files: webview.cpp (set-up and signals), router.cpp
// (requests to commands and plugins), plugins/ (one file a module).
class DesktopApp final : public shell::App {
 public:
  DesktopApp(const AppContext& context, RunOptions options);
  ~DesktopApp() override;
  DesktopApp(const DesktopApp&) = delete;
  DesktopApp& operator=(const DesktopApp&) = delete;

  // Creates the window `main` and starts loading its page. It is realised but
  // not shown, so the stored placement lands before it maps.
  void create_main_window();
  void show_main_window();
  void set_dispatcher(std::shared_ptr<shell::Dispatcher> dispatcher);
  // Where the host's own dialogs read the page's language.
  void set_page_language(std::function<std::string()> language);

  // After the event loop: lets the synchronous commands still queued finish
  // (their window calls fail), so nothing uses the store behind the caller.
  void stop_commands();

  // Exit code once the event loop ends (0 unless the page asked for another).
  int exit_code() const;

  shell::Window* main_window() override;
  void emit(std::string_view event, const nlohmann::json& payload) override;
  base::Status register_global_shortcut(std::string_view accelerator, shell::ShortcutHandler handler) override;

 private:
  std::shared_ptr<AppCore> core_;  // shared with queued callbacks
};

}  // namespace desktop
