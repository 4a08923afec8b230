#include "desktop/webview.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/environment.hpp"
#include "desktop/assets.hpp"
#include "desktop/bridge.hpp"
#include "desktop/core.hpp"
#include "desktop/handoff.hpp"
#include "desktop/input_region.hpp"
#include "desktop/router.hpp"
#include "desktop/script_dialog.hpp"
#include "desktop/transfer.hpp"
#include "shell/data_dir.hpp"
#include "shell/env.hpp"

namespace desktop {

using json = nlohmann::json;

namespace {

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
  auto* core = static_cast<AppCore*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const std::string path = raw_path_of(uri ? uri : "");
  if (is_transfer_path(path)) return serve_transfer(*core, request, path);
  AssetResponse answer = serve_asset(*core->context.assets, path);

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
  auto* core = static_cast<AppCore*>(data);
  if (!core->webview) return;
  // Only the main frame of our own page is answered: the page's URL must be
  // ours, and the message must carry the secret that only the script injected
  // into that frame knows.
  const char* page_uri = webkit_web_view_get_uri(core->webview);
  if (!page_uri || !is_own_origin(page_uri)) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  const std::string batch = text ? text : "";
  g_free(text);
  for (std::string_view message : split_bridge_batch(batch)) {
    BridgeIntake intake = read_bridge_message(message, core->token);
    // A message of ours is answered even when it cannot be read.
    if (intake.kind == BridgeIntake::Kind::rejected)
      core->post_script(reject_script(intake.request.page, intake.request.id, intake.error));
    else if (intake.kind == BridgeIntake::Kind::request && intake.request.upload)
      begin_upload(*core, std::move(intake.request));
    else if (intake.kind == BridgeIntake::Kind::request)
      handle_request(*core, std::move(intake.request));
  }
}

void open_in_browser(const char* uri) {
  // The browser starts with the user's environment, not our web process's.
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const std::string& name : base::own_helper_variables()) g_app_launch_context_unsetenv(context, name.c_str());
  g_app_info_launch_default_for_uri_async(
      uri, context, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
          if (error) g_warning("could not open a link in the browser: %s", error->message);
          g_clear_error(&error);
        }
      },
      nullptr);
  g_object_unref(context);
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
  auto* core = static_cast<AppCore*>(data);
  if (core->window) core->window->note_button_press(*event);
  return FALSE;
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  if (core->window) core->window->note_motion(*event);
  return FALSE;
}

gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  if (core->window) core->window->note_button_release(*event);
  return FALSE;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  GtkWindow* parent = core->window ? core->window->gtk() : nullptr;
  const std::string language = core->page_language ? core->page_language() : std::string();
  return answer_script_dialog(parent, dialog, language) ? TRUE : FALSE;
}

// WebKit reads a drag's data as soon as it enters the view, to tell the page
// what is dragged over it; the paths are kept until the drop.
void on_drag_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                           gpointer user) {
  auto* core = static_cast<AppCore*>(user);
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris) return;
  if (core->drag_context != context) core->drag_paths.clear();
  core->drag_context = context;
  for (gchar** uri = uris; *uri; ++uri) {
    gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (!path) continue;
    if (std::find(core->drag_paths.begin(), core->drag_paths.end(), path) == core->drag_paths.end())
      core->drag_paths.emplace_back(path);
    g_free(path);
  }
  g_strfreev(uris);
}

// The user let go of the files over the window: they become readable and the
// page hears of them. WebKit still hands the page its own drop.
gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint, gpointer user) {
  auto* core = static_cast<AppCore*>(user);
  if (core->drag_context != context || core->drag_paths.empty()) return FALSE;
  json paths = json::array();
  for (const std::string& path : core->drag_paths) {
    struct stat info{};
    const bool folder = ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    // A dropped file, or a dropped folder with everything in it, becomes readable.
    core->fs_scope->allow(path, folder);
    paths.push_back(path);
  }
  core->drag_paths.clear();
  core->drag_context = nullptr;
  const int s = core->window ? core->window->scale() : 1;
  core->emit_now("tavizo://drag-drop",
                 json{{"type", "drop"}, {"paths", paths}, {"position", {{"x", x * s}, {"y", y * s}}}});
  return FALSE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // The companion comes back after a crash of the page's process; a page that
  // keeps crashing is left alone instead of looping.
  auto* core = static_cast<AppCore*>(data);
  ++core->document;
  g_warning("the page's web process ended (%d)", static_cast<int>(reason));
  if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API && core->page_restarts++ < 3) webkit_web_view_reload(view);
}

// Every page that starts (the first load, a reload, after a crash) is a new
// document, and finds the whole window taking the pointer, as at start-up;
// the page narrows the input region once it has drawn its hit areas.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) ++core->document;
  if (event == WEBKIT_LOAD_COMMITTED && core->window && core->window->gtk())
    apply_input_region(GTK_WIDGET(core->window->gtk()), InputRegion{.whole = true, .rects = {}});
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  core->webview = nullptr;
  if (core->window) core->window->forget();
  gtk_main_quit();
}

void on_webview_close(WebKitWebView*, gpointer data) {
  // Only the automation session closes the window from inside the webview;
  // the page itself has no grant to close it.
  auto* core = static_cast<AppCore*>(data);
  if (core->options.automation && core->window && core->window->gtk())
    gtk_widget_destroy(GTK_WIDGET(core->window->gtk()));
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<AppCore*>(data)->webview;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* core = static_cast<AppCore*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, core->context.product_name.c_str());
  const auto& v = core->context.package.version;
  webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                      static_cast<guint64>(v.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), core);
}

// The page idles at about 45 MiB of its own memory. A backup round trip leaves
// dead strings of the backup text (some 40 MiB for 100,000 messages) that the
// JavaScript heap keeps until its next full collection, and at rest nothing
// starts one. So at WebKit's usual check of its memory (every 30 s: each check
// reads the process's whole memory map, tens of milliseconds, so not more
// often) the web process releases what it can above 80 MiB (a collection,
// unused code and caches), the lighter caches only above 64 MiB. It is never
// killed for its size.
WebKitWebContext* web_context_for(WebKitWebsiteDataManager* manager) {
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(memory, 160);
  webkit_memory_pressure_settings_set_conservative_threshold(memory, 0.4);
  webkit_memory_pressure_settings_set_strict_threshold(memory, 0.5);
  webkit_memory_pressure_settings_set_poll_interval(memory, 30);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                  "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  return context;
}

// The webview's own storage (local storage, caches, cookies) in folders of
// ours that only the user may read, like the data folder beside it: the page
// may keep what the user typed there. A wider folder left by an older start is
// narrowed. Without a data folder the webview runs on memory alone.
WebKitWebContext* private_web_context() {
  auto data = shell::app_data_dir(shell::process_env());
  const char* cache_home = g_get_user_cache_dir();
  if (data && cache_home && *cache_home) {
    const std::filesystem::path data_dir = *data / "webview";
    const std::filesystem::path cache_dir = std::filesystem::path(cache_home) / shell::kAppIdentifier;
    const bool ready = shell::create_app_data_dir(*data).has_value() &&
                       shell::create_app_data_dir(data_dir).has_value() &&
                       shell::create_app_data_dir(cache_dir).has_value() &&
                       shell::create_app_data_dir(cache_dir / "webview").has_value();
    if (ready) {
      WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
          "base-data-directory", data_dir.c_str(), "base-cache-directory", (cache_dir / "webview").c_str(), nullptr);
      WebKitWebContext* context = web_context_for(manager);
      g_object_unref(manager);
      return context;
    }
    g_warning("the webview's data folders could not be made private; it keeps its data in memory");
  }
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = web_context_for(manager);
  g_object_unref(manager);
  return context;
}

// The web process reads these when it starts, so they are set before the
// first page loads; a value the user set is kept. Programs started for the
// user do not inherit them (base/environment.hpp).
// - Layers are rasterised on the CPU (see the hardware-acceleration policy).
// - Without a GPU the compositor draws with Mesa's software GL, which splits
//   every frame over one thread a core. For a window this small, waking and
//   joining those threads costs more than the drawing: on the compositor's
//   own thread a frame costs a tenth to a fifth less CPU. A GPU driver
//   ignores the variable.
void prefer_cheap_software_drawing() {
  base::set_for_own_helpers("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
  base::set_for_own_helpers("LP_NUM_THREADS", "0");
}

// WebKit's own allocator returns freed memory to the system a little at a
// time, from a thread of its own: each return is an madvise that interrupts
// every core the process runs on to flush its address cache, and the memory
// faults back in at the next face change. At rest that was a sixth to two
// fifths of what the app and its web processes cost. With "Malloc" set, they
// allocate from the C library's heap instead, which keeps what it reuses; the
// resident memory stayed the same. That allocator's hardening is against
// memory faults that pages from the web could exploit, and our web process
// shows only our own page.
// That heap, left to itself, gives each busy thread an arena of its own and
// raises its mmap threshold after every large free, so the compositor's and
// Mesa's frame-sized buffers come from arenas that keep what they freed: the
// web process grew by several MiB a minute while the companion moved on its
// own, 3 to 5 MiB a minute. Two arenas and a fixed threshold (large buffers
// mapped and unmapped, the top of a heap returned past 128 KiB) keep the
// heap's free part small at the same CPU; the process still grows by 1.4 to
// 2.8 MiB a minute, all of it memory in use (README, Memory).
void prefer_quiet_heap_in_web_processes() {
  base::set_for_own_helpers("Malloc", "1");
  base::set_for_own_helpers("MALLOC_ARENA_MAX", "2");
  base::set_for_own_helpers("MALLOC_MMAP_THRESHOLD_", "131072");
  base::set_for_own_helpers("MALLOC_TRIM_THRESHOLD_", "131072");
}

// WebKit can composite only the part of the view that changed since the
// buffer it draws into was last shown (the "damaging information" feature).
// For a transparent view this WebKit clears the whole buffer before each frame
// and then draws only that part, and in a view as large as the open panel's
// every frame that changes less than the whole view leaves a buffer holding
// nothing else: the panel that just opened, or that was closed and opened
// again, stays blank, or vanishes at the next blink; the compact window after
// it too. No redraw of ours reaches that clear. So the view is composited
// whole at each frame, also should a later WebKit turn the feature on by
// default; e2e/panel-paint.test.mjs holds the panel to what the screen shows.
void composite_whole_frames(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0, n = webkit_feature_list_get_length(features); i < n; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "UseDamagingInformationForCompositing")
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace

void create_main_window(AppCore& core) {
  const WindowConfig& config = core.context.window;
  prefer_cheap_software_drawing();
  prefer_quiet_heap_in_web_processes();

  core.web_context = private_web_context();
  webkit_web_context_register_uri_scheme(core.web_context, std::string(kAppScheme).c_str(), on_scheme_request, &core,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(core.web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());
  g_signal_connect(core.web_context, "download-started", G_CALLBACK(on_download_started), nullptr);
  // The bridge's helper in the page's process; without it large payloads
  // take the scheme.
  std::error_code ec;
  if (auto helper = web_extension_dir(std::filesystem::read_symlink("/proc/self/exe", ec)))
    webkit_web_context_set_web_extensions_directory(core.web_context, helper->c_str());
  else
    g_warning("the bridge's helper was not found; large backups take the slower road");
  if (core.options.automation) {
    webkit_web_context_set_automation_allowed(core.web_context, TRUE);
    g_signal_connect(core.web_context, "automation-started", G_CALLBACK(on_automation_started), &core);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, (std::string("script-message-received::") + kMessageHandler).c_str(),
                   G_CALLBACK(on_script_message), &core);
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
  // The view is transparent, so it paints through WebKit's compositor. The
  // direct (non-composited) painting lays each update over the view's old
  // pixels instead of replacing them: whatever goes away (a bubble that hid,
  // a figure that floated on, a chip's old text) stays on the screen, and no
  // clear of ours can reach that buffer. The compositor clears what it
  // redraws. Its layers are rasterised on the CPU (see
  // prefer_cheap_software_drawing): GPU rasterisation through a software GL, as
  // on machines without a GPU, costs several times the CPU for this small view.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  composite_whole_frames(settings);

  // The companion chirps and sings on its own (idle loops, proactive events), so our page may start sound
  // without a user gesture. The policy belongs to this view only, and the view never leaves our origin.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

  core.window = std::make_unique<HostWindow>(config, core.context.window_icon_png, config.transparent);
  core.webview = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", core.web_context, "user-content-manager", content, "settings", settings,
      "website-policies", policies, "is-controlled-by-automation", core.options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  g_object_unref(policies);
  if (config.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(core.webview, &clear);
  }
  g_signal_connect(core.webview, "decide-policy", G_CALLBACK(on_decide_policy), &core);
  g_signal_connect(core.webview, "permission-request", G_CALLBACK(on_permission_request), &core);
  g_signal_connect(core.webview, "context-menu", G_CALLBACK(on_context_menu), &core);
  g_signal_connect(core.webview, "create", G_CALLBACK(on_create), &core);
  g_signal_connect(core.webview, "close", G_CALLBACK(on_webview_close), &core);
  g_signal_connect(core.webview, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &core);
  g_signal_connect(core.webview, "load-changed", G_CALLBACK(on_load_changed), &core);
  g_signal_connect(core.webview, "user-message-received", G_CALLBACK(receive_handoff), &core);
  g_signal_connect(core.webview, "script-dialog", G_CALLBACK(on_script_dialog), &core);
  g_signal_connect(core.webview, "button-press-event", G_CALLBACK(on_button_press), &core);
  g_signal_connect(core.webview, "button-release-event", G_CALLBACK(on_button_release), &core);
  g_signal_connect(core.webview, "motion-notify-event", G_CALLBACK(on_motion), &core);
  if (config.drag_drop_enabled) {
    g_signal_connect(core.webview, "drag-data-received", G_CALLBACK(on_drag_data_received), &core);
    g_signal_connect(core.webview, "drag-drop", G_CALLBACK(on_drag_drop), &core);
  }

  GtkWindow* gtk_window = core.window->gtk();
  gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(core.webview));
  g_signal_connect(gtk_window, "destroy", G_CALLBACK(on_window_destroy), &core);
  gtk_widget_show(GTK_WIDGET(core.webview));
  gtk_widget_realize(GTK_WIDGET(gtk_window));

  const std::string start = std::string(kAppOrigin) + "/" + config.url;
  webkit_web_view_load_uri(core.webview, start.c_str());
}

}  // namespace desktop
