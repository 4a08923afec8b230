/*
 * The references for the idle benchmark: a bare WebKitGTK view in a 240 x 240
 * window showing one static image, built and run like the app's own view
 * (same toolkit, same web process model, a transparent window on an RGBA
 * visual, painting through WebKit's compositor with its layers rasterised on
 * the CPU and its software GL on one thread) but with nothing on the page
 * moving.
 *
 * With --poll the page also does what the companion's click-through poll must
 * do and nothing else: three window reads (cursor position, outer position,
 * scale factor) sent to the host as one script message, answered with one
 * script, and the next poll 70 ms after the answer. This is the floor that
 * poll sets on the machine at hand; the companion cannot idle below it.
 *
 *   tavizo_bare_page [--poll] IMAGE.png
 *   tavizo_bare_page [--poll] file:///path/page.html?query   (any page, for comparisons by hand)
 */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char* kPollScript =
    "(() => {"
    "  const pending = new Map(); let next = 1;"
    "  window.__bareSettle = (answers) => { for (const [id, value] of answers) { const done = pending.get(id);"
    "    pending.delete(id); if (done) done(JSON.parse(value)); } };"
    "  const call = (cmd) => new Promise((resolve) => { const id = next++; pending.set(id, resolve);"
    "    calls.push(JSON.stringify({ id, cmd })); if (calls.length === 1) Promise.resolve().then(flush); });"
    "  let calls = [];"
    "  const flush = () => { const batch = calls; calls = [];"
    "    window.webkit.messageHandlers.bare.postMessage(batch.join('\\n')); };"
    "  const poll = async () => {"
    "    const [cursor, position, scale] = await Promise.all([call('cursor_position'), call('outer_position'),"
    "      call('scale_factor')]);"
    "    window.__bareInside = (cursor.x - position.x) / scale < 240;"
    "    setTimeout(poll, 70);"
    "  };"
    "  poll();"
    "})();";

static GtkWidget* window;
static WebKitWebView* view;

/* Answers one batch: each line is {"id":N,"cmd":NAME}; the reads are real. */
static void on_poll_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
  (void)manager, (void)data;
  g_autofree gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  g_auto(GStrv) lines = g_strsplit(text, "\n", -1);
  GString* script = g_string_new("window.__bareSettle([");
  for (int i = 0; lines[i]; ++i) {
    const char* id = strstr(lines[i], "\"id\":");
    if (!id) continue;
    const long number = strtol(id + 5, NULL, 10);
    int x = 0, y = 0;
    if (strstr(lines[i], "cursor_position")) {
      GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
      gdk_device_get_position(gdk_seat_get_pointer(seat), NULL, &x, &y);
    } else if (strstr(lines[i], "outer_position")) {
      GdkRectangle frame = {0};
      gdk_window_get_frame_extents(gtk_widget_get_window(window), &frame);
      x = frame.x, y = frame.y;
    }
    if (strstr(lines[i], "scale_factor"))
      g_string_append_printf(script, "%s[%ld,\"%d\"]", i ? "," : "", number, gtk_widget_get_scale_factor(window));
    else
      g_string_append_printf(script, "%s[%ld,\"{\\\"x\\\":%d,\\\"y\\\":%d}\"]", i ? "," : "", number, x, y);
  }
  g_string_append(script, "]);");
  webkit_web_view_evaluate_javascript(view, script->str, (gssize)script->len, NULL, NULL, NULL, NULL, NULL);
  g_string_free(script, TRUE);
}

int main(int argc, char** argv) {
  // As the app does: composited, but rasterised on the CPU, not a software
  // GL, and the software GL's compositing drawn on the compositor's thread.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  g_setenv("LP_NUM_THREADS", "0", FALSE);
  gtk_init(&argc, &argv);
  const gboolean poll = argc > 1 && strcmp(argv[1], "--poll") == 0;
  if (poll) argv++, argc--;
  if (argc < 2) {
    g_printerr("usage: %s [--poll] IMAGE.png\n", argv[0]);
    return 2;
  }
  const gboolean is_uri = g_str_has_prefix(argv[1], "file://") || g_str_has_prefix(argv[1], "http://");
  g_autofree gchar* uri = is_uri ? g_strdup(argv[1]) : g_filename_to_uri(argv[1], NULL, NULL);
  if (!uri) {
    g_printerr("bad image path: %s\n", argv[1]);
    return 2;
  }
  g_autofree gchar* html = g_strdup_printf(
      "<!doctype html><html><body style='margin:0;background:transparent'>"
      "<img src='%s' style='width:188px;height:188px;display:block;margin:2px auto' alt=''></body></html>",
      uri);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (poll) {
    webkit_user_content_manager_register_script_message_handler(content, "bare");
    g_signal_connect(content, "script-message-received::bare", G_CALLBACK(on_poll_message), NULL);
    WebKitUserScript* script = webkit_user_script_new(kPollScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, NULL, NULL);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare page");
  gtk_window_set_default_size(GTK_WINDOW(window), 240, 240);
  GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window));
  if (visual) gtk_widget_set_visual(window, visual);
  gtk_widget_set_app_paintable(window, TRUE);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings, NULL));
  g_object_unref(settings);
  const GdkRGBA clear = {0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  if (is_uri)
    webkit_web_view_load_uri(view, uri);
  else
    webkit_web_view_load_html(view, html, "file:///");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
