/*
 * The reference for the idle benchmark: a bare WebKitGTK view in a 240 x 240
 * window showing one static image, built and run like the app's own view
 * (same toolkit, same web process model) but with nothing on the page moving.
 *
 *   tavizo_bare_page IMAGE.png
 *   tavizo_bare_page file:///path/page.html?query   (any page, for comparisons by hand)
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    g_printerr("usage: %s IMAGE.png\n", argv[0]);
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

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare page");
  gtk_window_set_default_size(GTK_WINDOW(window), 240, 240);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  if (is_uri)
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  else
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html, "file:///");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
