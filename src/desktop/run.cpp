#include "desktop/run.hpp"

#include "desktop/startup_checks.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <memory>

#include "desktop/app.hpp"
#include "desktop/clipboard.hpp"
#include "desktop/context.hpp"
#include "desktop/plugins/plugin.hpp"
#include "db/settings.hpp"
#include "net/service_hosts.hpp"
#include "shell/app_state.hpp"
#include "shell/dispatcher.hpp"
#include "shell/startup.hpp"

extern "C" int XInitThreads(void);

namespace desktop {

namespace {

constexpr int kStartupFailure = 101;

struct Start {
  DesktopApp* app = nullptr;
  std::shared_ptr<shell::AppState> state;
  int exit_code = 0;
};

// At the loop's first turn: the window `main`, then the setup step on the main
// thread, then the dispatcher. A setup failure ends the loop before the
// window ever shows.
gboolean start_app(gpointer data) {
  auto* start = static_cast<Start*>(data);
  start->app->create_main_window();
  auto state = shell::setup(*start->app);
  if (!state) {
    std::fprintf(stderr, "%s%s\n", shell::kSetupFailurePrefix, state.error().text.c_str());
    start->exit_code = kStartupFailure;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  start->state = *state;
  start->app->set_dispatcher(std::make_shared<shell::Dispatcher>(*start->app, *state));
  start->app->set_page_language([state = *state]() -> std::string {
    auto config = shell::with_db(*state, [](db::Connection& conn) { return db::load_app_config(conn); });
    return config ? config->language : models::AppConfig{}.language;
  });
  start->app->show_main_window();
  return G_SOURCE_REMOVE;
}

}  // namespace

int run(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  // The shortcut's release watcher talks to the X server from its own thread.
  XInitThreads();

  // Service hosts come from the real environment only: read them before the
  // .env file adds its values to it, so a planted file cannot redirect a key.
  net::service_hosts();
  shell::load_dotenv();

  RunOptions options;
  options.started = started;
  // Developer switches of the desktop layer, read once here.
  auto flag = [](const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
  };
  options.trace_startup = flag("TAVIZO_STARTUP_TRACE");
  options.web_console = flag("TAVIZO_WEB_CONSOLE");
  for (int i = 0; i < argc; ++i) {
    options.argv.emplace_back(argv[i]);
    if (i > 0 && std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }

  // The shell plugins, in this order: dialogs, file-system scope, autostart
  // (no extra arguments), process control, updater. Then the configuration,
  // built on a thread with a deep stack.
  for (const char* plugin : kPluginOrder) options.plugins.emplace_back(plugin);
  auto built = build_context_on_thread();
  if (built.thread_failed) {
    std::fprintf(stderr, "%s\n", built.context.error().text.c_str());
    return kStartupFailure;
  }
  if (!built.context) {
    std::fprintf(stderr, "error while running tavizo application: the generated context failed during creation: %s\n",
                 built.context.error().text.c_str());
    return kStartupFailure;
  }
  static const AppContext context = std::move(*built.context);

  // Global shortcuts, window placement and the transparent frameless window
  // need X11; under Wayland GTK runs through XWayland.
  gdk_set_allowed_backends("x11");
  int gtk_argc = 1;
  char* gtk_args[] = {argv[0], nullptr};
  char** gtk_argv = gtk_args;
  if (!gtk_init_check(&gtk_argc, &gtk_argv)) {
    const auto text = display_failure_text([](const char* name) -> std::optional<std::string> {
      const char* value = std::getenv(name);
      return value ? std::optional<std::string>(value) : std::nullopt;
    });
    std::fprintf(stderr, "error while running tavizo application: %s\n", text.c_str());
    return kStartupFailure;
  }

  // Copied text goes through the GTK clipboard from now on; the command-line
  // helpers remain for a launcher without a display.
  install_clipboard_writer();

  // Never destroyed: the process ends right after the loop, and tearing the
  // app down would wait for background tasks that may still be on the network.
  auto* app = new DesktopApp(context, std::move(options));
  Start start{app};
  g_idle_add_full(G_PRIORITY_HIGH, start_app, &start, nullptr);
  gtk_main();
  // The commands that arrived before the end finish; then the store closes,
  // which folds its write-ahead log back into the database file, so the file
  // is whole on its own once the program has ended. A task still on the
  // network finds the store closed.
  app->stop_commands();
  if (start.state) start.state->db.close();
  return start.exit_code != 0 ? start.exit_code : app->exit_code();
}

}  // namespace desktop
