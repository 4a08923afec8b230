#include "desktop/window.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "desktop/input_region.hpp"
#include "desktop/plugins/args.hpp"

namespace desktop {

using json = nlohmann::json;

namespace {

constexpr const char* kGone = "window is no longer available";

// The frame the window manager drew around a mapped window, decorations
// included; nothing while the window is not on screen.
std::optional<GdkRectangle> mapped_frame(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk || !gtk_widget_get_mapped(GTK_WIDGET(window))) return std::nullopt;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  return frame;
}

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

// Device pixels, as the page's window operations speak them: logical pixels
// times the GDK scale factor.
struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
};

// A size rounds up, so the page gets at least what it asked for; a place
// rounds down.
int size_to_logical(std::int64_t physical, int scale) {
  const double value = std::ceil(static_cast<double>(physical) / std::max(scale, 1));
  return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

shell::LogicalSize to_logical(PhysicalSize size, int scale) {
  return {static_cast<uint32_t>(size_to_logical(size.width, scale)),
          static_cast<uint32_t>(size_to_logical(size.height, scale))};
}

shell::LogicalPosition to_logical(PhysicalPosition position, int scale) {
  return {static_cast<int32_t>(std::floor(static_cast<double>(position.x) / scale)),
          static_cast<int32_t>(std::floor(static_cast<double>(position.y) / scale))};
}

PhysicalSize to_physical(shell::LogicalSize size, int scale) {
  return {size.width * static_cast<uint32_t>(scale), size.height * static_cast<uint32_t>(scale)};
}

PhysicalPosition to_physical(shell::LogicalPosition position, int scale) {
  return {position.x * scale, position.y * scale};
}

// A width or height as GTK takes it: an int, at least 1.
int gtk_extent(uint32_t logical) {
  return static_cast<int>(std::clamp<std::int64_t>(logical, 1, 1'000'000'000));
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
    // The view hands GTK a whole finished frame, so GTK's own double buffer
    // buys nothing here and costs the X server, at every frame, a temporary
    // pixmap the size of the window, its clear and a copy of it onto the
    // window: four fifths of the server's work for each frame the companion
    // draws (perf under Xvfb, with and without a compositor), with the panel
    // open more than any thread of the web process spends on it. Drawn
    // straight onto the window, a frame's clear and its paint still reach
    // the server as one batch, so a compositor shows whole frames only
    // (e2e/panel-paint.test.mjs, e2e/show-screenshots.test.mjs).
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_set_double_buffered(GTK_WIDGET(window_), FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  configure_handler_ = g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
}

HostWindow::~HostWindow() {
  forget();
}

void HostWindow::forget() {
  if (window_) {
    if (configure_handler_) g_signal_handler_disconnect(window_, configure_handler_);
    g_object_unref(window_);
  }
  configure_handler_ = 0;
  window_ = nullptr;
}

gboolean HostWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  // Answered: the size asked for, or another one the window manager chose.
  // A configure at the old size (a move) leaves the request waiting.
  const bool old = event->width == self->before_w_ && event->height == self->before_h_;
  const bool asked = event->width == self->pending_w_ && event->height == self->pending_h_;
  if (self->size_pending_ && (asked || !old)) {
    self->size_pending_ = false;
    if (self->min_deferred_) {
      self->min_deferred_ = false;
      gtk_window_set_geometry_hints(self->window_, nullptr, &self->deferred_min_, GDK_HINT_MIN_SIZE);
    }
  }
  return FALSE;
}

void HostWindow::request_size(int width, int height) {
  if (!size_pending_) gtk_window_get_size(window_, &before_w_, &before_h_);
  pending_w_ = width;
  pending_h_ = height;
  size_pending_ = true;
  gtk_window_resize(window_, width, height);
}

int HostWindow::scale() const {
  return window_ ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))) : 1;
}

base::Status HostWindow::set_min_size(shell::LogicalSize size) {
  if (!window_) return std::unexpected(kGone);
  GdkGeometry geometry{};
  geometry.min_width = gtk_extent(size.width);
  geometry.min_height = gtk_extent(size.height);
  // Grow from the size last asked for while the window manager has not
  // answered it yet: the configured size is still the old one then.
  int w = pending_w_, h = pending_h_;
  if (!size_pending_) gtk_window_get_size(window_, &w, &h);
  if (w < geometry.min_width || h < geometry.min_height)
    request_size(std::max(w, geometry.min_width), std::max(h, geometry.min_height));
  // A window manager that sees a minimum above the size it last gave the
  // window enforces it itself, from that old size, and can answer after our
  // own resize (openbox does): the window ends at the minimum instead of the
  // size asked for. So the minimum goes out once the resize is answered.
  if (size_pending_) {
    deferred_min_ = geometry;
    min_deferred_ = true;
    return {};
  }
  min_deferred_ = false;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  return {};
}

base::Status HostWindow::set_size(shell::LogicalSize size) {
  if (!window_) return std::unexpected(kGone);
  request_size(gtk_extent(size.width), gtk_extent(size.height));
  return {};
}

base::Status HostWindow::set_position(shell::LogicalPosition position) {
  if (!window_) return std::unexpected(kGone);
  gtk_window_move(window_, position.x, position.y);
  return {};
}

base::Status HostWindow::set_always_on_top(bool on_top) {
  if (!window_) return std::unexpected(kGone);
  gtk_window_set_keep_above(window_, on_top);
  always_on_top_ = on_top;
  return {};
}

base::Result<shell::LogicalPosition> HostWindow::outer_position() {
  if (!window_) return std::unexpected(kGone);
  int x = 0, y = 0;
  if (const auto frame = mapped_frame(window_)) {
    x = frame->x, y = frame->y;
  } else {
    gtk_window_get_position(window_, &x, &y);
  }
  return shell::LogicalPosition{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

base::Result<shell::LogicalSize> HostWindow::outer_size() {
  if (!window_) return std::unexpected(kGone);
  int w = 0, h = 0;
  if (const auto frame = mapped_frame(window_)) {
    w = frame->width, h = frame->height;
  } else {
    gtk_window_get_size(window_, &w, &h);
  }
  return shell::LogicalSize{static_cast<uint32_t>(std::max(0, w)), static_cast<uint32_t>(std::max(0, h))};
}

void HostWindow::note_button_press(const GdkEventButton& event) {
  if (event.type != GDK_BUTTON_PRESS) return;
  have_press_ = true;
  press_button_ = event.button;
  press_x_ = static_cast<gint>(event.x_root);
  press_y_ = static_cast<gint>(event.y_root);
  press_time_ = event.time;
}

namespace {

GdkModifierType button_mask(guint button) {
  switch (button) {
    case 1:
      return GDK_BUTTON1_MASK;
    case 2:
      return GDK_BUTTON2_MASK;
    case 3:
      return GDK_BUTTON3_MASK;
    case 4:
      return GDK_BUTTON4_MASK;
    case 5:
      return GDK_BUTTON5_MASK;
    default:
      return static_cast<GdkModifierType>(0);
  }
}

}  // namespace

// The window is moved by us, not by the window manager's move: a manager's
// move grabs the pointer, so the page never sees the release, keeps its press
// and takes the next press for the end of the last one. Moving the window
// under the pointer keeps the press, its moves and its release with the page,
// with a window manager or without one.
bool HostWindow::start_follow(GdkDisplay* display) {
  if (!window_ || !have_press_) return false;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!gdk || !pointer) return false;
  // Only while the press that started it is still held.
  GdkModifierType mask = static_cast<GdkModifierType>(0);
  gdk_device_get_state(pointer, gdk, nullptr, &mask);
  if ((mask & button_mask(press_button_)) == 0) return false;
  auto at = outer_position();
  if (!at) return false;
  follow_ = true;
  follow_window_x_ = at->x;
  follow_window_y_ = at->y;
  follow_pointer_x_ = press_x_;
  follow_pointer_y_ = press_y_;
  gint x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  follow_to(x, y);
  return true;
}

void HostWindow::follow_to(gint root_x, gint root_y) {
  if (!follow_ || !window_) return;
  gtk_window_move(window_, follow_window_x_ + (root_x - follow_pointer_x_),
                  follow_window_y_ + (root_y - follow_pointer_y_));
}

void HostWindow::note_motion(const GdkEventMotion& event) {
  if (!follow_) return;
  // A release that never reached us (the pointer left with the button up).
  if ((event.state & button_mask(press_button_)) == 0) {
    follow_ = false;
    return;
  }
  follow_to(static_cast<gint>(event.x_root), static_cast<gint>(event.y_root));
}

void HostWindow::note_button_release(const GdkEventButton& event) {
  if (!follow_ || event.button != press_button_) return;
  follow_to(static_cast<gint>(event.x_root), static_cast<gint>(event.y_root));
  follow_ = false;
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

// What one window operation gets: the native window and its state, read once.
struct HostWindow::OperationCall {
  const std::string& command;  // "plugin:window|{operation}"
  const json& args;
  GtkWindow* window;
  GtkWidget* widget;
  GdkWindow* gdk;  // nullptr before the window is realised
  GdkDisplay* display;
  int scale;
  GdkWindowState state;
};

namespace {

using Call = HostWindow::OperationCall;

GdkDevice* pointer_of(GdkDisplay* display) {
  GdkSeat* seat = gdk_display_get_default_seat(display);
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

base::Result<json> set_extent(HostWindow& self, const Call& c, bool minimum) {
  const auto w = TRY(number_arg(c.command, c.args, "width"));
  const auto h = TRY(number_arg(c.command, c.args, "height"));
  if (w < 0 || h < 0)
    return base::fail(base::ErrorKind::invalid,
                      invalid_args(c.command, w < 0 ? "width" : "height", "must not be negative"));
  const shell::LogicalSize size = to_logical(PhysicalSize{static_cast<uint32_t>(w), static_cast<uint32_t>(h)}, c.scale);
  TRY(minimum ? self.set_min_size(size) : self.set_size(size));
  return nullptr;
}

}  // namespace

// The window operations' handlers, nested in HostWindow so they reach its
// state. Each reads its own arguments; sizes and positions cross in device
// pixels.
struct HostWindow::Handlers {
  using R = base::Result<json>;

  static R get_all_windows(HostWindow& self, const Call&) { return json::array({self.label_}); }
  static R scale_factor(HostWindow&, const Call& c) { return static_cast<double>(c.scale); }

  static R outer_position(HostWindow& self, const Call& c) {
    const PhysicalPosition p = to_physical(TRY(self.outer_position()), c.scale);
    return point(p.x, p.y);
  }
  static R outer_size(HostWindow& self, const Call& c) {
    const PhysicalSize size = to_physical(TRY(self.outer_size()), c.scale);
    return extent(size.width, size.height);
  }
  static R inner_position(HostWindow&, const Call& c) {
    int x = 0, y = 0;
    if (c.gdk) gdk_window_get_origin(c.gdk, &x, &y);
    return point(static_cast<std::int64_t>(x) * c.scale, static_cast<std::int64_t>(y) * c.scale);
  }
  static R inner_size(HostWindow&, const Call& c) {
    int w = 0, h = 0;
    gtk_window_get_size(c.window, &w, &h);
    return extent(static_cast<std::int64_t>(w) * c.scale, static_cast<std::int64_t>(h) * c.scale);
  }

  static R is_fullscreen(HostWindow&, const Call& c) { return (c.state & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
  static R is_minimized(HostWindow&, const Call& c) { return (c.state & GDK_WINDOW_STATE_ICONIFIED) != 0; }
  static R is_maximized(HostWindow&, const Call& c) { return static_cast<bool>(gtk_window_is_maximized(c.window)); }
  static R is_focused(HostWindow&, const Call& c) { return static_cast<bool>(gtk_window_is_active(c.window)); }
  static R is_decorated(HostWindow&, const Call& c) { return static_cast<bool>(gtk_window_get_decorated(c.window)); }
  static R is_resizable(HostWindow&, const Call& c) { return static_cast<bool>(gtk_window_get_resizable(c.window)); }
  static R always_true(HostWindow&, const Call&) { return true; }
  static R is_closable(HostWindow&, const Call& c) { return static_cast<bool>(gtk_window_get_deletable(c.window)); }
  static R is_visible(HostWindow&, const Call& c) { return static_cast<bool>(gtk_widget_get_visible(c.widget)); }
  static R is_enabled(HostWindow&, const Call& c) { return static_cast<bool>(gtk_widget_get_sensitive(c.widget)); }
  static R is_always_on_top(HostWindow& self, const Call&) { return self.always_on_top_; }

  static R title(HostWindow&, const Call& c) {
    const char* title = gtk_window_get_title(c.window);
    return std::string(title ? title : "");
  }
  static R theme(HostWindow&, const Call&) {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark ? "dark" : "light";
  }

  static R current_monitor(HostWindow& self, const Call& c) {
    return c.gdk ? self.monitor_json(gdk_display_get_monitor_at_window(c.display, c.gdk)) : json(nullptr);
  }
  static R primary_monitor(HostWindow& self, const Call& c) {
    GdkMonitor* primary = gdk_display_get_primary_monitor(c.display);
    if (!primary && gdk_display_get_n_monitors(c.display) > 0) primary = gdk_display_get_monitor(c.display, 0);
    return self.monitor_json(primary);
  }
  static R available_monitors(HostWindow& self, const Call& c) {
    json list = json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(c.display); ++i)
      list.push_back(self.monitor_json(gdk_display_get_monitor(c.display, i)));
    return list;
  }
  static R monitor_from_point(HostWindow& self, const Call& c) {
    const auto x = TRY(number_arg(c.command, c.args, "x"));
    const auto y = TRY(number_arg(c.command, c.args, "y"));
    return self.monitor_json(
        gdk_display_get_monitor_at_point(c.display, static_cast<int>(x / c.scale), static_cast<int>(y / c.scale)));
  }
  static R cursor_position(HostWindow&, const Call& c) {
    GdkDevice* pointer = pointer_of(c.display);
    if (!pointer) return base::fail(base::ErrorKind::not_found, "no pointer device");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return point(static_cast<std::int64_t>(x) * c.scale, static_cast<std::int64_t>(y) * c.scale);
  }

  static R internal_toggle_maximize(HostWindow&, const Call& c) {
    if (gtk_window_get_resizable(c.window)) {
      if (gtk_window_is_maximized(c.window))
        gtk_window_unmaximize(c.window);
      else
        gtk_window_maximize(c.window);
    }
    return nullptr;
  }
  static R set_size(HostWindow& self, const Call& c) { return set_extent(self, c, false); }
  static R set_min_size(HostWindow& self, const Call& c) { return set_extent(self, c, true); }
  static R set_position(HostWindow& self, const Call& c) {
    const auto x = TRY(number_arg(c.command, c.args, "x"));
    const auto y = TRY(number_arg(c.command, c.args, "y"));
    TRY(self.set_position(to_logical(PhysicalPosition{static_cast<int32_t>(x), static_cast<int32_t>(y)}, c.scale)));
    return nullptr;
  }
  static R set_ignore_cursor_events(HostWindow&, const Call& c) {
    if (TRY(bool_arg(c.command, c.args, "ignore"))) {
      cairo_region_t* empty = cairo_region_create();
      gtk_widget_input_shape_combine_region(c.widget, empty);
      cairo_region_destroy(empty);
    } else {
      gtk_widget_input_shape_combine_region(c.widget, nullptr);
    }
    return nullptr;
  }
  static R set_input_region(HostWindow&, const Call& c) {
    apply_input_region(c.widget, TRY(read_input_region(c.command, c.args)));
    return nullptr;
  }
  static R start_dragging(HostWindow& self, const Call& c) {
    if (self.start_follow(c.display)) return nullptr;
    // No held press seen (a touch, or a press the webview kept): the
    // desktop's own move, from where the pointer is.
    int x = 0, y = 0;
    if (GdkDevice* pointer = pointer_of(c.display)) gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(c.window, 1, x, y, GDK_CURRENT_TIME);
    return nullptr;
  }
};

// The window operations by name, with the arguments each reads.
// clang-format off
const HostWindow::OperationEntry HostWindow::kOperations[] = {
    // operation                 handler                                arguments
    {"get_all_windows",          &Handlers::get_all_windows},
    {"scale_factor",             &Handlers::scale_factor},
    {"outer_position",           &Handlers::outer_position},
    {"outer_size",               &Handlers::outer_size},
    {"inner_position",           &Handlers::inner_position},
    {"inner_size",               &Handlers::inner_size},
    {"is_fullscreen",            &Handlers::is_fullscreen},
    {"is_minimized",             &Handlers::is_minimized},
    {"is_maximized",             &Handlers::is_maximized},
    {"is_focused",               &Handlers::is_focused},
    {"is_decorated",             &Handlers::is_decorated},
    {"is_resizable",             &Handlers::is_resizable},
    {"is_maximizable",           &Handlers::always_true},
    {"is_minimizable",           &Handlers::always_true},
    {"is_closable",              &Handlers::is_closable},
    {"is_visible",               &Handlers::is_visible},
    {"is_enabled",               &Handlers::is_enabled},
    {"is_always_on_top",         &Handlers::is_always_on_top},
    {"title",                    &Handlers::title},
    {"theme",                    &Handlers::theme},
    {"current_monitor",          &Handlers::current_monitor},
    {"primary_monitor",          &Handlers::primary_monitor},
    {"available_monitors",       &Handlers::available_monitors},
    {"monitor_from_point",       &Handlers::monitor_from_point},        // x, y
    {"cursor_position",          &Handlers::cursor_position},
    {"internal_toggle_maximize", &Handlers::internal_toggle_maximize},
    {"set_size",                 &Handlers::set_size},                  // width, height
    {"set_min_size",             &Handlers::set_min_size},              // width, height
    {"set_position",             &Handlers::set_position},              // x, y
    {"set_ignore_cursor_events", &Handlers::set_ignore_cursor_events},  // ignore
    {"set_input_region",         &Handlers::set_input_region},          // rects | whole
    {"start_dragging",           &Handlers::start_dragging},
};
// clang-format on

base::Result<json> HostWindow::operation(std::string_view op, const json& args) {
  const std::string command = "plugin:window|" + std::string(op);
  if (!window_) return base::fail(base::ErrorKind::not_found, kGone);
  const Operation* run = find_operation<Operation>(kOperations, op);
  if (!run) return base::fail(base::ErrorKind::invalid, command + " is not supported by this shell");
  GtkWidget* widget = GTK_WIDGET(window_);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  const OperationCall call{command, args,
                           window_, widget,
                           gdk,     gtk_widget_get_display(widget),
                           scale(), gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0)};
  return (*run)(*this, call);
}

}  // namespace desktop
