#include "desktop/window.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace desktop {

using json = nlohmann::json;

namespace {

constexpr const char* kGone = "window is no longer available";

gboolean clear_background(GtkWidget*, cairo_t* cr, gpointer) {
  // The page paints the companion; everything else stays see-through.
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

GdkPixbuf* pixbuf_from_png(const std::string& png) {
  if (png.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

int to_logical(std::int64_t physical, int scale) {
  const double value = std::ceil(static_cast<double>(physical) / std::max(scale, 1));
  return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

std::expected<std::int64_t, std::string> number_arg(std::string_view command, const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key))
    return std::unexpected(
        invalid_args(command, key, "command " + std::string(command) + " missing required key " + key));
  const auto& v = args.at(key);
  if (!v.is_number() || !std::isfinite(v.get<double>()))
    return std::unexpected(
        invalid_args(command, key, std::string("invalid type: ") + v.type_name() + ", expected a number"));
  const double d = std::round(v.get<double>());
  if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max())
    return std::unexpected(invalid_args(command, key, "number out of range"));
  return static_cast<std::int64_t>(d);
}

std::expected<bool, std::string> bool_arg(std::string_view command, const json& args, const char* key) {
  if (!args.is_object() || !args.contains(key))
    return std::unexpected(
        invalid_args(command, key, "command " + std::string(command) + " missing required key " + key));
  const auto& v = args.at(key);
  if (!v.is_boolean())
    return std::unexpected(
        invalid_args(command, key, std::string("invalid type: ") + v.type_name() + ", expected a boolean"));
  return v.get<bool>();
}

json point(std::int64_t x, std::int64_t y) {
  return json{{"x", x}, {"y", y}};
}
json extent(std::int64_t w, std::int64_t h) {
  return json{{"width", w}, {"height", h}};
}

}  // namespace

HostWindow::HostWindow(const WindowConfig& config, const std::string& icon_png, bool transparent)
    : label_(config.label), always_on_top_(config.always_on_top) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  if (config.min_width > 0 || config.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = config.min_width;
    geometry.min_height = config.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(window_, config.decorations);
  gtk_window_set_keep_above(window_, config.always_on_top);
  gtk_window_set_resizable(window_, config.resizable);
  gtk_window_set_skip_taskbar_hint(window_, config.skip_taskbar);
  gtk_window_set_focus_on_map(window_, config.focus);
  if (GdkPixbuf* icon = pixbuf_from_png(icon_png)) {
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  }
  if (transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window_), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
    g_signal_connect(window_, "draw", G_CALLBACK(clear_background), nullptr);
  }
}

HostWindow::~HostWindow() {
  if (window_) g_object_unref(window_);
}

void HostWindow::forget() {
  if (window_) g_object_unref(window_);
  window_ = nullptr;
}

int HostWindow::scale() const {
  return window_ ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))) : 1;
}

base::Status HostWindow::set_min_size(shell::PhysicalSize size) {
  if (!window_) return std::unexpected(kGone);
  const int s = scale();
  GdkGeometry geometry{};
  geometry.min_width = std::max(1, to_logical(size.width, s));
  geometry.min_height = std::max(1, to_logical(size.height, s));
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  if (w < geometry.min_width || h < geometry.min_height)
    gtk_window_resize(window_, std::max(w, geometry.min_width), std::max(h, geometry.min_height));
  return {};
}

base::Status HostWindow::set_size(shell::PhysicalSize size) {
  if (!window_) return std::unexpected(kGone);
  const int s = scale();
  gtk_window_resize(window_, std::max(1, to_logical(size.width, s)), std::max(1, to_logical(size.height, s)));
  return {};
}

base::Status HostWindow::set_position(shell::PhysicalPosition position) {
  if (!window_) return std::unexpected(kGone);
  const int s = scale();
  gtk_window_move(window_, static_cast<int>(std::floor(static_cast<double>(position.x) / s)),
                  static_cast<int>(std::floor(static_cast<double>(position.y) / s)));
  return {};
}

base::Status HostWindow::set_always_on_top(bool on_top) {
  if (!window_) return std::unexpected(kGone);
  gtk_window_set_keep_above(window_, on_top);
  always_on_top_ = on_top;
  return {};
}

base::Result<shell::PhysicalPosition> HostWindow::outer_position() {
  if (!window_) return std::unexpected(kGone);
  const int s = scale();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  int x = 0, y = 0;
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    x = frame.x, y = frame.y;
  } else {
    gtk_window_get_position(window_, &x, &y);
  }
  return shell::PhysicalPosition{static_cast<int32_t>(x * s), static_cast<int32_t>(y * s)};
}

base::Result<shell::PhysicalSize> HostWindow::outer_size() {
  if (!window_) return std::unexpected(kGone);
  const int s = scale();
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  int w = 0, h = 0;
  if (gdk && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    w = frame.width, h = frame.height;
  } else {
    gtk_window_get_size(window_, &w, &h);
  }
  return shell::PhysicalSize{static_cast<uint32_t>(std::max(0, w) * s), static_cast<uint32_t>(std::max(0, h) * s)};
}

void HostWindow::note_button_press(const GdkEventButton& event) {
  if (event.type != GDK_BUTTON_PRESS) return;
  have_press_ = true;
  press_button_ = event.button;
  press_x_ = static_cast<gint>(event.x_root);
  press_y_ = static_cast<gint>(event.y_root);
  press_time_ = event.time;
}

json HostWindow::monitor_json(GdkMonitor* monitor) const {
  if (!monitor) return nullptr;
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const int s = std::max(1, gdk_monitor_get_scale_factor(monitor));
  const char* model = gdk_monitor_get_model(monitor);
  return json{
      {"name", model ? json(model) : json(nullptr)},
      {"position", point(geometry.x * s, geometry.y * s)},
      {"size", extent(geometry.width * s, geometry.height * s)},
      {"workArea", {{"position", point(work.x * s, work.y * s)}, {"size", extent(work.width * s, work.height * s)}}},
      {"scaleFactor", static_cast<double>(s)}};
}

PluginResult HostWindow::operation(std::string_view op, const json& args) {
  const std::string command = "plugin:window|" + std::string(op);
  if (!window_) return std::unexpected(kGone);
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  const int s = scale();
  const GdkWindowState state = gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);

  if (op == "get_all_windows") return json::array({label_});
  if (op == "scale_factor") return static_cast<double>(s);
  if (op == "outer_position") {
    auto p = outer_position();
    if (!p) return std::unexpected(p.error().text);
    return point(p->x, p->y);
  }
  if (op == "outer_size") {
    auto size = outer_size();
    if (!size) return std::unexpected(size.error().text);
    return extent(size->width, size->height);
  }
  if (op == "inner_position") {
    int x = 0, y = 0;
    if (gdk) gdk_window_get_origin(gdk, &x, &y);
    return point(static_cast<std::int64_t>(x) * s, static_cast<std::int64_t>(y) * s);
  }
  if (op == "inner_size") {
    int w = 0, h = 0;
    gtk_window_get_size(window_, &w, &h);
    return extent(static_cast<std::int64_t>(w) * s, static_cast<std::int64_t>(h) * s);
  }
  if (op == "is_fullscreen") return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (op == "is_minimized") return (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (op == "is_maximized") return static_cast<bool>(gtk_window_is_maximized(window_));
  if (op == "is_focused") return static_cast<bool>(gtk_window_is_active(window_));
  if (op == "is_decorated") return static_cast<bool>(gtk_window_get_decorated(window_));
  if (op == "is_resizable") return static_cast<bool>(gtk_window_get_resizable(window_));
  if (op == "is_maximizable" || op == "is_minimizable") return true;
  if (op == "is_closable") return static_cast<bool>(gtk_window_get_deletable(window_));
  if (op == "is_visible") return static_cast<bool>(gtk_widget_get_visible(widget));
  if (op == "is_enabled") return static_cast<bool>(gtk_widget_get_sensitive(widget));
  if (op == "is_always_on_top") return always_on_top_;
  if (op == "title") return std::string(gtk_window_get_title(window_) ? gtk_window_get_title(window_) : "");
  if (op == "theme") {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark ? "dark" : "light";
  }
  if (op == "current_monitor")
    return gdk ? monitor_json(gdk_display_get_monitor_at_window(display, gdk)) : json(nullptr);
  if (op == "primary_monitor") {
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (!primary && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
    return monitor_json(primary);
  }
  if (op == "available_monitors") {
    json list = json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return list;
  }
  if (op == "monitor_from_point") {
    auto x = number_arg(command, args, "x");
    if (!x) return std::unexpected(x.error());
    auto y = number_arg(command, args, "y");
    if (!y) return std::unexpected(y.error());
    return monitor_json(gdk_display_get_monitor_at_point(display, static_cast<int>(*x / s), static_cast<int>(*y / s)));
  }
  if (op == "cursor_position") {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::unexpected("no pointer device");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return point(static_cast<std::int64_t>(x) * s, static_cast<std::int64_t>(y) * s);
  }
  if (op == "internal_toggle_maximize") {
    if (gtk_window_get_resizable(window_)) {
      if (gtk_window_is_maximized(window_))
        gtk_window_unmaximize(window_);
      else
        gtk_window_maximize(window_);
    }
    return nullptr;
  }
  if (op == "set_size" || op == "set_min_size") {
    auto w = number_arg(command, args, "width");
    if (!w) return std::unexpected(w.error());
    auto h = number_arg(command, args, "height");
    if (!h) return std::unexpected(h.error());
    if (*w < 0 || *h < 0)
      return std::unexpected(invalid_args(command, *w < 0 ? "width" : "height", "must not be negative"));
    const shell::PhysicalSize size{static_cast<uint32_t>(*w), static_cast<uint32_t>(*h)};
    auto done = op == "set_size" ? set_size(size) : set_min_size(size);
    if (!done) return std::unexpected(done.error().text);
    return nullptr;
  }
  if (op == "set_position") {
    auto x = number_arg(command, args, "x");
    if (!x) return std::unexpected(x.error());
    auto y = number_arg(command, args, "y");
    if (!y) return std::unexpected(y.error());
    auto done = set_position({static_cast<int32_t>(*x), static_cast<int32_t>(*y)});
    if (!done) return std::unexpected(done.error().text);
    return nullptr;
  }
  if (op == "set_ignore_cursor_events") {
    auto ignore = bool_arg(command, args, "ignore");
    if (!ignore) return std::unexpected(ignore.error());
    if (*ignore) {
      cairo_region_t* empty = cairo_region_create();
      gtk_widget_input_shape_combine_region(widget, empty);
      cairo_region_destroy(empty);
    } else {
      gtk_widget_input_shape_combine_region(widget, nullptr);
    }
    return nullptr;
  }
  if (op == "start_dragging") {
    if (have_press_) {
      gtk_window_begin_move_drag(window_, static_cast<gint>(press_button_), press_x_, press_y_, press_time_);
      return nullptr;
    }
    // No press seen yet (a touch, or a press the webview kept): drag from where the pointer is.
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    int x = 0, y = 0;
    if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
    return nullptr;
  }
  return std::unexpected(command + " is not supported by this shell");
}

}  // namespace desktop
