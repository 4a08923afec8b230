#include "desktop/app.hpp"

#include "desktop/startup_checks.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "desktop/assets.hpp"
#include "desktop/bridge.hpp"

namespace desktop {

using json = nlohmann::json;

struct DesktopApp::Core : std::enable_shared_from_this<DesktopApp::Core> {
  const AppContext& context;
  RunOptions options;
  std::string token = random_token();

  // State of the plugins registered at start-up (dialogs and the file-system
  // scope share the scope: what the user picks becomes readable).
  FsScope fs_scope;
  Autostart autostart;

  bool registered(std::string_view module) const {
    return std::find(options.plugins.begin(), options.plugins.end(), module) != options.plugins.end();
  }

  std::unique_ptr<HostWindow> window;
  WebKitWebView* webview = nullptr;
  WebKitWebContext* web_context = nullptr;
  std::shared_ptr<shell::Dispatcher> dispatcher;
  GlobalShortcuts shortcuts;
  int exit_code = 0;
  std::int64_t next_listener = 1;
  int page_restarts = 0;

  Core(const AppContext& ctx, RunOptions opts) : context(ctx), options(std::move(opts)) {}

  void run_script(const std::string& script) {
    if (!webview) return;
    webkit_web_view_evaluate_javascript(webview, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  // Queues a script for the main thread; safe from any thread.
  void post_script(std::string script);

  void handle_request(BridgeRequest request);
  void route_request(const BridgeRequest& request, const std::shared_ptr<shell::Responder>& responder);
  void plugin_call(const PluginCommand& command, const std::string& key, const json& args,
                   std::shared_ptr<shell::Responder> responder);
  void dialog_call(const std::string& op, const json& args, std::shared_ptr<shell::Responder> responder);
  void restart(std::shared_ptr<shell::Responder> responder);
  void emit_now(std::string_view event, const json& payload) { run_script(emit_script(event, payload)); }
};

namespace {

struct ScriptJob {
  std::weak_ptr<DesktopApp::Core> core;
  std::string script;
};

gboolean run_script_job(gpointer data) {
  auto* job = static_cast<ScriptJob*>(data);
  if (auto core = job->core.lock()) core->run_script(job->script);
  return G_SOURCE_REMOVE;
}

void drop_script_job(gpointer data) {
  delete static_cast<ScriptJob*>(data);
}

// Answers one call of the page, exactly once, from whichever thread finishes it.
class PageResponder final : public shell::Responder {
 public:
  PageResponder(std::weak_ptr<DesktopApp::Core> core, std::string page, std::int64_t id)
      : core_(std::move(core)), page_(std::move(page)), id_(id) {}

  void resolve(std::string json_text) override {
    if (done_.exchange(true)) return;
    deliver(resolve_script(page_, id_, json_text));
  }
  void reject(std::string message) override {
    if (done_.exchange(true)) return;
    deliver(reject_script(page_, id_, message));
  }

 private:
  void deliver(std::string script) {
    if (auto core = core_.lock()) core->post_script(std::move(script));
  }
  std::weak_ptr<DesktopApp::Core> core_;
  std::string page_;
  std::int64_t id_;
  std::atomic<bool> done_{false};
};

// Passes the answer on and notes when the first start-up payload left.
class StartupTrace final : public shell::Responder {
 public:
  StartupTrace(std::shared_ptr<shell::Responder> inner, std::chrono::steady_clock::time_point started)
      : inner_(std::move(inner)), started_(started) {}
  void resolve(std::string json_text) override {
    note("answer");
    inner_->resolve(std::move(json_text));
  }
  void reject(std::string message) override {
    note("rejection");
    inner_->reject(std::move(message));
  }

 private:
  void note(const char* what) {
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
    std::fprintf(stderr, "startup: first bootstrap_voxa %s after %.1f ms\n", what, ms);
    std::fflush(stderr);
  }
  std::shared_ptr<shell::Responder> inner_;
  std::chrono::steady_clock::time_point started_;
};

void settle(const std::shared_ptr<shell::Responder>& responder, const PluginResult& result) {
  if (result)
    responder->resolve(result->dump(-1, ' ', false, json::error_handler_t::replace));
  else
    responder->reject(result.error());
}

// The path part of a URL as written (still percent-encoded), without query or fragment.
std::string raw_path_of(std::string_view uri) {
  auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return "/";
  auto rest = uri.substr(scheme_end + 3);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return "/";
  rest = rest.substr(slash);
  const auto cut = rest.find_first_of("?#");
  return std::string(rest.substr(0, cut));
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* core = static_cast<DesktopApp::Core*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  AssetResponse answer = serve_asset(*core->context.assets, raw_path_of(uri ? uri : ""));

  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status),
                                        answer.status == 200 ? nullptr : "Internal Server Error");
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* core = static_cast<DesktopApp::Core*>(data);
  if (!core->webview) return;
  // Only the main frame of our own page is answered: the page's URL must be
  // ours, and the message must carry the secret that only the script injected
  // into that frame knows.
  const char* page_uri = webkit_web_view_get_uri(core->webview);
  if (!page_uri || !is_own_origin(page_uri)) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  BridgeIntake intake = read_bridge_message(text ? text : "", core->token);
  g_free(text);
  // A message of ours is answered even when it cannot be read.
  if (intake.kind == BridgeIntake::Kind::rejected)
    core->run_script(reject_script(intake.request.page, intake.request.id, intake.error));
  else if (intake.kind == BridgeIntake::Kind::request)
    core->handle_request(std::move(intake.request));
}

void open_in_browser(const char* uri) {
  g_app_info_launch_default_for_uri_async(
      uri, nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
          if (error) g_warning("could not open a link in the browser: %s", error->message);
          g_clear_error(&error);
        }
      },
      nullptr);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  const std::string_view target = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_own_origin(target) || target == "about:blank" || target == "about:srcdoc")) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The webview never leaves our origin. A link the user followed to the web
  // opens in the user's browser instead.
  const bool web = target.starts_with("https://") || target.starts_with("http://");
  const bool followed = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                        webkit_navigation_action_is_user_gesture(action);
  if (web && followed) open_in_browser(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  const bool ours = uri && is_own_origin(uri);
  bool allow = false;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    allow = ours && webkit_user_media_permission_is_for_audio_device(media) &&
            !webkit_user_media_permission_is_for_video_device(media) &&
            !webkit_user_media_permission_is_for_display_device(media);
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    // Device names for the microphone and speaker choices of the settings.
    allow = ours;
  }
  if (allow)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;  // no browser menu (reload, back, inspect) over the companion
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // The page writes files only through the save dialog and the file scope,
  // never as a browser download into the user's folders.
  webkit_download_cancel(download);
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* core = static_cast<DesktopApp::Core*>(data);
  if (core->window) core->window->note_button_press(*event);
  return FALSE;
}

void on_drag_data_received(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* data, guint, guint,
                           gpointer user) {
  auto* core = static_cast<DesktopApp::Core*>(user);
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris) return;
  json paths = json::array();
  for (gchar** uri = uris; *uri; ++uri) {
    gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (!path) continue;
    struct stat info {};
    const bool folder = ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
    // A dropped file, or a dropped folder with everything in it, becomes readable.
    core->fs_scope.allow(path, folder);
    paths.push_back(path);
    g_free(path);
  }
  g_strfreev(uris);
  if (paths.empty()) return;
  const int s = core->window ? core->window->scale() : 1;
  core->emit_now("tavizo://drag-drop",
                 json{{"type", "drop"}, {"paths", paths}, {"position", {{"x", x * s}, {"y", y * s}}}});
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // The companion comes back after a crash of the page's process; a page that
  // keeps crashing is left alone instead of looping.
  auto* core = static_cast<DesktopApp::Core*>(data);
  g_warning("the page's web process ended (%d)", static_cast<int>(reason));
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API && core->page_restarts++ < 3) webkit_web_view_reload(view);
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* core = static_cast<DesktopApp::Core*>(data);
  core->webview = nullptr;
  if (core->window) core->window->forget();
  gtk_main_quit();
}

void on_webview_close(WebKitWebView*, gpointer data) {
  // Only the automation session closes the window from inside the webview;
  // the page itself has no grant to close it.
  auto* core = static_cast<DesktopApp::Core*>(data);
  if (core->options.automation && core->window && core->window->gtk())
    gtk_widget_destroy(GTK_WIDGET(core->window->gtk()));
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<DesktopApp::Core*>(data)->webview;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* core = static_cast<DesktopApp::Core*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, core->context.product_name.c_str());
  const auto& v = core->context.package.version;
  webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                      static_cast<guint64>(v.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), core);
}

}  // namespace

void DesktopApp::Core::post_script(std::string script) {
  auto* job = new ScriptJob{weak_from_this(), std::move(script)};
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_script_job, job, drop_script_job);
}

void DesktopApp::Core::handle_request(BridgeRequest request) {
  std::shared_ptr<shell::Responder> responder =
      std::make_shared<PageResponder>(weak_from_this(), request.page, request.id);
  if (options.trace_startup && request.cmd == "bootstrap_voxa") {
    options.trace_startup = false;
    responder = std::make_shared<StartupTrace>(std::move(responder), options.started);
  }
  // An exception must not unwind into GTK's C frames (that ends the
  // process); the call fails with its text instead.
  try {
    route_request(request, responder);
  } catch (const std::exception& error) {
    responder->reject(request.cmd + " failed: " + error.what());
  } catch (...) {
    responder->reject(request.cmd + " failed");
  }
}

void DesktopApp::Core::route_request(const BridgeRequest& request, const std::shared_ptr<shell::Responder>& responder) {
  const auto decision = check_command(context.permissions, request.cmd, window ? window->label() : "", true);
  switch (decision.verdict) {
    case GateVerdict::denied:
      responder->reject(decision.message);
      return;
    case GateVerdict::app_command:
      if (!dispatcher || !dispatcher->dispatch(request.cmd, request.args, responder))
        responder->reject("Command " + request.cmd + " not found");
      return;
    case GateVerdict::allowed: {
      auto command = parse_plugin_command(request.cmd);
      if (!command) {
        responder->reject("Command " + request.cmd + " not allowed by ACL");
        return;
      }
      plugin_call(*command, request.cmd, request.args, responder);
      return;
    }
  }
}

void DesktopApp::Core::plugin_call(const PluginCommand& command, const std::string& key, const json& args,
                                   std::shared_ptr<shell::Responder> responder) {
  const auto& module = command.module;
  const auto& op = command.operation;
  const bool plugin_module =
      std::find(std::begin(kPluginOrder), std::end(kPluginOrder), module) != std::end(kPluginOrder);
  if (plugin_module && !registered(module)) return responder->reject(key + " is not available: plugin not registered");
  if (module == "window") {
    if (!window || !window->gtk()) return responder->reject("main window not found");
    return settle(responder, window->operation(op, args));
  }
  if (module == "webview") {
    if (op == "get_all_webviews") return settle(responder, json::array({"main"}));
    if (op == "webview_position") return settle(responder, json{{"x", 0}, {"y", 0}});
    if (op == "webview_size" && window && window->gtk())
      return settle(responder, window->operation("inner_size", args));
    if (op == "internal_toggle_devtools") return settle(responder, nullptr);
  } else if (module == "event") {
    if (op == "listen") return settle(responder, next_listener++);
    if (op == "unlisten") return settle(responder, nullptr);
    if (op == "emit" || op == "emit_to") {
      auto event = text_arg(key, args, "event");
      if (!event) return responder->reject(event.error());
      emit_now(*event, args.value("payload", json(nullptr)));
      return settle(responder, nullptr);
    }
  } else if (module == "app") {
    if (op == "version" || op == "shell_version") return settle(responder, context.package.version_text);
    if (op == "name") return settle(responder, context.product_name);
    if (op == "identifier") return settle(responder, context.identifier);
    if (op == "bundle_type" || op == "register_listener" || op == "remove_listener") return settle(responder, nullptr);
  } else if (module == "path") {
    return settle(responder, path_operation(op, args));
  } else if (module == "fs") {
    // Files can be large: read and write them off the main thread.
    std::thread([self = shared_from_this(), op, args, responder] {
      try {
        settle(responder, fs_operation(self->fs_scope, op, args));
      } catch (const std::exception& error) {
        responder->reject("plugin:fs|" + op + " failed: " + error.what());
      }
    }).detach();
    return;
  } else if (module == "autostart") {
    return settle(responder, autostart_operation(autostart, op));
  } else if (module == "dialog") {
    return dialog_call(op, args, std::move(responder));
  } else if (module == "process") {
    if (op == "restart") return restart(std::move(responder));
    if (op == "exit") {
      const auto code = args.is_object() && args.contains("code") && args["code"].is_number_integer()
                            ? args["code"].get<std::int64_t>()
                            : 0;
      exit_code = static_cast<int>(code & 0xff);
      responder->resolve("null");
      if (window && window->gtk())
        gtk_widget_destroy(GTK_WIDGET(window->gtk()));
      else
        gtk_main_quit();
      return;
    }
  } else if (module == "updater") {
    return settle(responder, updater_operation(context.updater.endpoints, op));
  }
  responder->reject(key + " is not supported by this shell");
}

namespace {

// Page arguments of the dialogs, read without trusting their types.
std::string text_or(const json& object, const char* key, std::string fallback = {}) {
  const auto it = object.is_object() ? object.find(key) : object.end();
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}

bool flag_or_false(const json& object, const char* key) {
  const auto it = object.is_object() ? object.find(key) : object.end();
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

struct DialogJob {
  std::shared_ptr<DesktopApp::Core> core;
  std::shared_ptr<shell::Responder> responder;
  std::string op;
  bool multiple = false;
  bool directory = false;
};

void add_filters(GtkFileChooser* chooser, const json& args) {
  if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return;
  for (const auto& filter : args["filters"]) {
    if (!filter.is_object()) continue;
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, text_or(filter, "name").c_str());
    const auto extensions = filter.find("extensions");
    if (extensions != filter.end() && extensions->is_array())
      for (const auto& ext : *extensions)
        if (ext.is_string()) gtk_file_filter_add_pattern(gtk_filter, ("*." + ext.get<std::string>()).c_str());
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(data));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    json paths = json::array();
    for (GSList* it = files; it; it = it->next) {
      auto* path = static_cast<char*>(it->data);
      // What the user picked becomes reachable: a picked folder with its
      // contents; a save target is the one file the page may write.
      job->core->fs_scope.allow(path, job->directory, job->op == "save");
      paths.push_back(path);
      g_free(path);
    }
    g_slist_free(files);
    if (!paths.empty()) result = job->multiple ? paths : paths.front();
  }
  job->responder->resolve(result.dump(-1, ' ', false, json::error_handler_t::replace));
  g_object_unref(dialog);
}

}  // namespace

void DesktopApp::Core::dialog_call(const std::string& op, const json& args,
                                   std::shared_ptr<shell::Responder> responder) {
  GtkWindow* parent = window ? window->gtk() : nullptr;
  const json a = args.is_object() ? args : json::object();
  if (op == "message") {
    const std::string message = text_or(a, "message");
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", message.c_str());
    if (a.contains("title") && a["title"].is_string())
      gtk_window_set_title(GTK_WINDOW(dialog), a["title"].get<std::string>().c_str());
    auto* held = new std::shared_ptr<shell::Responder>(std::move(responder));
    g_signal_connect(
        dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer p) {
          std::unique_ptr<std::shared_ptr<shell::Responder>> r(static_cast<std::shared_ptr<shell::Responder>*>(p));
          (*r)->resolve("true");
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        held);
    gtk_widget_show(dialog);
    return;
  }
  if (op != "save" && op != "open") return responder->reject("plugin:dialog|" + op + " is not supported by this shell");

  auto job = std::make_unique<DialogJob>();
  job->core = shared_from_this();
  job->responder = std::move(responder);
  job->op = op;
  job->multiple = op == "open" && flag_or_false(a, "multiple");
  job->directory = op == "open" && flag_or_false(a, "directory");
  const auto action = op == "save"     ? GTK_FILE_CHOOSER_ACTION_SAVE
                      : job->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                       : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = a.contains("title") && a["title"].is_string() ? a["title"].get<std::string>() : "";
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), parent, action, op == "save" ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(fc, job->multiple);
  if (op == "save") gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  if (a.contains("defaultPath") && a["defaultPath"].is_string()) {
    const std::string path = a["defaultPath"].get<std::string>();
    if (g_path_is_absolute(path.c_str())) {
      gchar* dir = g_path_get_dirname(path.c_str());
      gchar* base = g_path_get_basename(path.c_str());
      gtk_file_chooser_set_current_folder(fc, dir);
      if (op == "save") gtk_file_chooser_set_current_name(fc, base);
      g_free(dir);
      g_free(base);
    } else if (op == "save") {
      gtk_file_chooser_set_current_name(fc, path.c_str());
    }
  }
  add_filters(fc, a);
  g_signal_connect(chooser, "response", G_CALLBACK(on_dialog_response), job.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void DesktopApp::Core::restart(std::shared_ptr<shell::Responder> responder) {
  if (options.argv.empty()) return responder->reject("restart failed: the program's arguments are unknown");
  std::vector<char*> argv;
  for (auto& arg : options.argv) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The new image must not inherit the X connection (its grab of the voice
  // shortcut would outlive us and block the new one), the database or the
  // webview's sockets.
  if (syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
    // Kernels before 5.11: mark each open descriptor by hand.
    if (DIR* fds = opendir("/proc/self/fd")) {
      while (const dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd >= 3 && fd != dirfd(fds)) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
      }
      closedir(fds);
    }
  }
  std::fflush(nullptr);
  execv("/proc/self/exe", argv.data());
  const int err = errno;
  responder->reject(std::string("restart failed: ") + std::strerror(err));
}

DesktopApp::DesktopApp(const AppContext& context, RunOptions options)
    : core_(std::make_shared<Core>(context, std::move(options))) {
  const char* config_dir = g_get_user_config_dir();
  core_->autostart.config_dir = config_dir ? config_dir : "";
  std::error_code ec;
  const char* path_variable = std::getenv("PATH");
  core_->autostart.executable =
      autostart_program(std::filesystem::read_symlink("/proc/self/exe", ec), path_variable ? path_variable : "");
}

DesktopApp::~DesktopApp() {
  if (core_->window && core_->window->gtk()) {
    g_signal_handlers_disconnect_by_data(core_->window->gtk(), core_.get());
    gtk_widget_destroy(GTK_WIDGET(core_->window->gtk()));
  }
  core_->webview = nullptr;
}

int DesktopApp::exit_code() const {
  return core_->exit_code;
}

void DesktopApp::create_main_window() {
  Core& core = *core_;
  const WindowConfig& config = core.context.window;

  core.web_context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(core.web_context, std::string(kAppScheme).c_str(), on_scheme_request,
                                         core_.get(), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(core.web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());
  g_signal_connect(core.web_context, "download-started", G_CALLBACK(on_download_started), nullptr);
  if (core.options.automation) {
    webkit_web_context_set_automation_allowed(core.web_context, TRUE);
    g_signal_connect(core.web_context, "automation-started", G_CALLBACK(on_automation_started), core_.get());
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, (std::string("script-message-received::") + kMessageHandler).c_str(),
                   G_CALLBACK(on_script_message), core_.get());
  webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);
  const std::string script_source = bridge_user_script(core.token);
  const std::string allowed_origin = std::string(kAppOrigin) + "/*";
  const gchar* allow_list[] = {allowed_origin.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(script_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  if (core.options.web_console) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

  // The companion chirps and sings on its own (idle loops, proactive events), so our page may start sound
  // without a user gesture. The policy belongs to this view only, and the view never leaves our origin.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

  core.window = std::make_unique<HostWindow>(config, core.context.window_icon_png, config.transparent);
  core.webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", core.web_context,
                                              "user-content-manager", content, "settings", settings,
                                              "website-policies", policies, "is-controlled-by-automation",
                                              core.options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  g_object_unref(policies);
  if (config.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(core.webview, &clear);
  }
  g_signal_connect(core.webview, "decide-policy", G_CALLBACK(on_decide_policy), core_.get());
  g_signal_connect(core.webview, "permission-request", G_CALLBACK(on_permission_request), core_.get());
  g_signal_connect(core.webview, "context-menu", G_CALLBACK(on_context_menu), core_.get());
  g_signal_connect(core.webview, "create", G_CALLBACK(on_create), core_.get());
  g_signal_connect(core.webview, "close", G_CALLBACK(on_webview_close), core_.get());
  g_signal_connect(core.webview, "web-process-terminated", G_CALLBACK(on_web_process_terminated), core_.get());
  g_signal_connect(core.webview, "button-press-event", G_CALLBACK(on_button_press), core_.get());
  if (config.drag_drop_enabled)
    g_signal_connect(core.webview, "drag-data-received", G_CALLBACK(on_drag_data_received), core_.get());

  GtkWindow* gtk_window = core.window->gtk();
  gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(core.webview));
  g_signal_connect(gtk_window, "destroy", G_CALLBACK(on_window_destroy), core_.get());
  gtk_widget_show(GTK_WIDGET(core.webview));
  gtk_widget_realize(GTK_WIDGET(gtk_window));

  const std::string start = std::string(kAppOrigin) + "/" + config.url;
  webkit_web_view_load_uri(core.webview, start.c_str());
}

void DesktopApp::show_main_window() {
  if (!core_->window || !core_->window->gtk() || !core_->context.window.visible) return;
  if (core_->context.window.focus)
    gtk_window_present(core_->window->gtk());
  else
    gtk_widget_show(GTK_WIDGET(core_->window->gtk()));
}

void DesktopApp::set_dispatcher(std::shared_ptr<shell::Dispatcher> dispatcher) {
  core_->dispatcher = std::move(dispatcher);
}

shell::Window* DesktopApp::main_window() {
  return core_->window && core_->window->gtk() ? core_->window.get() : nullptr;
}

void DesktopApp::emit(std::string_view event, const json& payload) {
  core_->post_script(emit_script(event, payload));
}

base::Status DesktopApp::register_global_shortcut(std::string_view accelerator, shell::ShortcutHandler handler) {
  return core_->shortcuts.add(accelerator, std::move(handler));
}

}  // namespace desktop
