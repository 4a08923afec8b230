#pragma once

// What the parts of the desktop layer share: the webview and its signals, the
// router and each plugin reach the app through this one record. Internal to
// src/desktop; lives on the main thread unless a member says otherwise.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/autostart_entry.hpp"
#include "desktop/bridge.hpp"
#include "desktop/command_thread.hpp"
#include "desktop/context.hpp"
#include "desktop/permissions.hpp"
#include "desktop/run_options.hpp"
#include "desktop/shortcut.hpp"
#include "desktop/tickets.hpp"
#include "desktop/window.hpp"
#include "shell/dispatcher.hpp"
#include "shell/worker_pool.hpp"
#include "update/service.hpp"

typedef struct _GdkDragContext GdkDragContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace desktop {

class EffectPlayer;

// How long a pass to a large answer or argument stays good: the page uses it
// at once, but a loaded machine may delay that by seconds.
inline constexpr std::chrono::seconds kTicketLifetime{30};

struct AppCore : std::enable_shared_from_this<AppCore> {
  AppCore(const AppContext& ctx, RunOptions opts);
  ~AppCore();

  const AppContext& context;
  RunOptions options;
  std::string token = random_token();  // the secret of the injected script

  // State of the plugins registered at start-up. Dialogs and the file-system
  // scope share the scope: what the user picks becomes readable. The scope is
  // shared with file jobs still running on the pool.
  std::shared_ptr<FsScope> fs_scope = std::make_shared<FsScope>();
  Autostart autostart;
  // File reads and writes can be large: they run here, off the main thread.
  std::unique_ptr<shell::WorkerPool> file_pool;
  // The self-updater; its calls block on the network (a download for many
  // minutes), so they run on a thread of their own, never holding file work.
  std::shared_ptr<update::Service> updater;
  std::unique_ptr<shell::WorkerPool> update_thread = std::make_unique<shell::WorkerPool>(1);

  std::unique_ptr<HostWindow> window;
  // Other threads' calls into the main loop; the window `main` as the command
  // thread reaches it through them.
  MainThreadCalls main_calls;
  MainThreadWindow command_window{main_calls, [this] { return live_window(); }};
  // The thread of the synchronous commands: one, so they run in arrival order.
  std::unique_ptr<shell::WorkerPool> command_thread = std::make_unique<shell::WorkerPool>(1);
  // Passes to the large answers and arguments that cross by our scheme.
  TicketStore tickets{kTicketLifetime};
  WebKitWebView* webview = nullptr;
  WebKitWebContext* web_context = nullptr;
  std::shared_ptr<shell::Dispatcher> dispatcher;
  // The page's language as stored ("en", "id"), for the host's own dialogs.
  std::function<std::string()> page_language;
  GlobalShortcuts shortcuts;
  // The page's sound effects, through the sound server; made at the first sound.
  std::unique_ptr<EffectPlayer> effects;
  int exit_code = 0;
  std::int64_t next_listener = 1;
  int page_restarts = 0;
  // Counts the documents the webview has shown (a reload, a crash of the
  // page's process). A call's large arguments are applied only while the
  // document that sent them is still there to wait for the answer.
  std::uint64_t document = 0;
  // The files a drag over the window carries, read when it entered; they
  // count only once the user drops them.
  GdkDragContext* drag_context = nullptr;
  std::vector<std::string> drag_paths;

  bool registered(std::string_view module) const;
  // Once the main loop has ended: waiting window calls fail, and the commands
  // already queued finish (their answers go nowhere). Main thread.
  void stop_commands();
  // The window `main` while its native window exists, else nullptr.
  HostWindow* live_window() const { return window && window->gtk() ? window.get() : nullptr; }

  // Runs a script in the page now (main thread only).
  void run_script(const std::string& script);
  // Queues a script for the main thread; safe from any thread. Scripts queued
  // before the main loop gets to them run as one evaluation, in order (the
  // answers to a burst of calls cost the page one message, not one each).
  void post_script(std::string script);
  // Runs what post_script queued (main thread).
  void flush_scripts();

  // Keeps `body` behind a pass for our page and returns the pass; the
  // expired passes are swept later. Any thread.
  std::string stash_answer(std::string body);
  std::string issue_upload(TicketStore::Call call);
  // Hands the answer of call `id` of `page` over in shared memory through the
  // page's helper (handoff.hpp); false when it cannot, and `body` is then
  // left for the other way. Any thread.
  bool hand_over(const std::string& page, std::int64_t id, bool ok, std::string& body);
  // Runs `job` on the main loop's next turn, while the core lives. Any thread.
  void post_to_main(std::function<void(AppCore&)> job);

  std::mutex queued_mutex;
  std::vector<std::string> queued_scripts;
  std::atomic<bool> sweep_planned{false};
  void plan_ticket_sweep();
  void emit_now(std::string_view event, const nlohmann::json& payload) { run_script(emit_script(event, payload)); }
};

}  // namespace desktop
