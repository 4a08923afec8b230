#include "desktop/app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "desktop/assets.hpp"
#include "desktop/core.hpp"
#include "desktop/effect_player.hpp"
#include "desktop/handoff.hpp"
#include "desktop/startup_checks.hpp"
#include "desktop/transfer.hpp"
#include "desktop/webview.hpp"
#include "shell/freed_memory.hpp"
#include "text/text.hpp"

namespace desktop {

using json = nlohmann::json;

namespace {

// Enough for a read and a write side by side; the pool never grows.
constexpr std::size_t kFileWorkers = 2;

struct ScriptJob {
  std::weak_ptr<AppCore> core;
};

gboolean run_script_job(gpointer data) {
  auto* job = static_cast<ScriptJob*>(data);
  if (auto core = job->core.lock()) core->flush_scripts();
  return G_SOURCE_REMOVE;
}

// A script this large carries a whole backup: once the web process has it,
// the memory goes back to the system instead of staying with the heap.
constexpr std::size_t kLargeScript = 1 << 20;

gboolean return_free_memory(gpointer) {
  shell::return_free_memory();
  return G_SOURCE_REMOVE;
}

void drop_script_job(gpointer data) {
  delete static_cast<ScriptJob*>(data);
}

struct MainJob {
  std::weak_ptr<AppCore> core;
  std::function<void(AppCore&)> job;
};

gboolean run_main_job(gpointer data) {
  auto* job = static_cast<MainJob*>(data);
  if (auto core = job->core.lock()) job->job(*core);
  return G_SOURCE_REMOVE;
}

void drop_main_job(gpointer data) {
  delete static_cast<MainJob*>(data);
}

gboolean sweep_tickets(gpointer data) {
  auto* job = static_cast<ScriptJob*>(data);
  if (auto core = job->core.lock()) {
    core->sweep_planned = false;
    std::vector<TicketStore::Call> unposted;
    if (core->tickets.sweep(TicketStore::Clock::now(), &unposted)) core->plan_ticket_sweep();
    // A page whose post failed on the way waits for this answer.
    for (const auto& call : unposted) core->post_script(reject_script(call.page, call.id, unposted_text(call.cmd)));
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

AppCore::AppCore(const AppContext& ctx, RunOptions opts)
    : context(ctx), options(std::move(opts)), file_pool(std::make_unique<shell::WorkerPool>(kFileWorkers)) {
  shell::return_large_frees_at_once();
  const char* config_dir = g_get_user_config_dir();
  autostart.config_dir = config_dir ? config_dir : "";
  std::error_code ec;
  const char* path_variable = std::getenv("PATH");
  autostart.executable =
      autostart_program(std::filesystem::read_symlink("/proc/self/exe", ec), path_variable ? path_variable : "");
  update::Settings settings;
  settings.endpoints = ctx.updater.endpoints;
  settings.pubkey = ctx.updater.pubkey;
  settings.current_version = ctx.version;
  updater = std::make_shared<update::Service>(std::move(settings));
}

AppCore::~AppCore() {
  stop_commands();
}

void AppCore::stop_commands() {
  main_calls.close();
  command_thread.reset();
}

bool AppCore::registered(std::string_view module) const {
  return std::find(options.plugins.begin(), options.plugins.end(), module) != options.plugins.end();
}

void AppCore::run_script(const std::string& script) {
  if (!webview) return;
  webkit_web_view_evaluate_javascript(webview, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  // WebKit sends the script on in the background; a moment later it and our
  // copies of it are gone.
  if (script.size() >= kLargeScript) g_timeout_add(500, return_free_memory, nullptr);
}

void AppCore::post_script(std::string script) {
  bool first = false;
  {
    std::lock_guard lock(queued_mutex);
    first = queued_scripts.empty();
    queued_scripts.push_back(std::move(script));
  }
  // One flush per burst, on the next turn of the main loop (also when queued
  // from the main thread itself, so answers given in one turn travel together).
  if (first) g_idle_add_full(G_PRIORITY_DEFAULT, run_script_job, new ScriptJob{weak_from_this()}, drop_script_job);
}

void AppCore::flush_scripts() {
  std::vector<std::string> scripts;
  {
    std::lock_guard lock(queued_mutex);
    scripts.swap(queued_scripts);
  }
  if (scripts.empty()) return;
  if (scripts.size() == 1) return run_script(scripts.front());
  // Each script is a whole statement ending in ";", so they can be joined.
  std::string joined;
  std::size_t size = 0;
  for (const auto& s : scripts) size += s.size() + 1;
  joined.reserve(size);
  for (const auto& s : scripts) {
    joined += s;
    joined += '\n';
  }
  run_script(joined);
}

std::string AppCore::stash_answer(std::string body) {
  // In parts the page fetches one after the other: the web process takes a
  // body in WebKit's 8 KiB pieces, each one message on its main loop, and
  // whatever else comes for the page (the answer to a window call) waits
  // behind the pieces already sent. One part at a time keeps that queue short.
  // Each part is decoded on its own, so none ends inside a UTF-8 sequence.
  const auto now = TicketStore::Clock::now();
  std::string list;
  for (std::size_t at = 0; at < body.size();) {
    std::size_t end = text::utf8_cut_before(body, at + kAnswerPart);
    if (end <= at) end = std::min(body.size(), at + kAnswerPart);
    if (!list.empty()) list += ',';
    list += tickets.issue_answer(std::string(kAppOrigin), body.substr(at, end - at), now);
    at = end;
  }
  std::string().swap(body);
  plan_ticket_sweep();
  return list;
}

std::string AppCore::issue_upload(TicketStore::Call call) {
  std::string ticket = tickets.issue_upload(std::string(kAppOrigin), std::move(call), TicketStore::Clock::now());
  plan_ticket_sweep();
  return ticket;
}

bool AppCore::hand_over(const std::string& page, std::int64_t id, bool ok, std::string& body) {
  return hand_over_answer(*this, page, id, ok, body);
}

void AppCore::plan_ticket_sweep() {
  // One timer at a time; each sweep plans the next while passes are left.
  if (sweep_planned.exchange(true)) return;
  const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(kTicketLifetime).count() + 1000;
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay), sweep_tickets, new ScriptJob{weak_from_this()},
                     drop_script_job);
}

void AppCore::post_to_main(std::function<void(AppCore&)> job) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_main_job, new MainJob{weak_from_this(), std::move(job)}, drop_main_job);
}

DesktopApp::DesktopApp(const AppContext& context, RunOptions options)
    : core_(std::make_shared<AppCore>(context, std::move(options))) {}

DesktopApp::~DesktopApp() {
  if (HostWindow* window = core_->live_window()) {
    g_signal_handlers_disconnect_by_data(window->gtk(), core_.get());
    gtk_widget_destroy(GTK_WIDGET(window->gtk()));
  }
  core_->webview = nullptr;
}

int DesktopApp::exit_code() const {
  return core_->exit_code;
}

void DesktopApp::create_main_window() {
  desktop::create_main_window(*core_);
}

void DesktopApp::show_main_window() {
  HostWindow* window = core_->live_window();
  if (!window || !core_->context.window.visible) return;
  if (core_->context.window.focus)
    gtk_window_present(window->gtk());
  else
    gtk_widget_show(GTK_WIDGET(window->gtk()));
}

void DesktopApp::set_dispatcher(std::shared_ptr<shell::Dispatcher> dispatcher) {
  core_->dispatcher = std::move(dispatcher);
}

void DesktopApp::set_page_language(std::function<std::string()> language) {
  core_->page_language = std::move(language);
}

shell::Window* DesktopApp::main_window() {
  if (core_->main_calls.on_main_thread()) return core_->live_window();
  // The command thread: the same window, each call made on the main thread.
  return core_->command_window.live() ? &core_->command_window : nullptr;
}

void DesktopApp::stop_commands() {
  core_->stop_commands();
}

void DesktopApp::emit(std::string_view event, const json& payload) {
  core_->post_script(emit_script(event, payload));
}

base::Status DesktopApp::register_global_shortcut(std::string_view accelerator, shell::ShortcutHandler handler) {
  return core_->shortcuts.add(accelerator, std::move(handler));
}

}  // namespace desktop
