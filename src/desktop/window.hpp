#pragma once

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "desktop/context.hpp"
#include "desktop/operations.hpp"
#include "base/result.hpp"
#include "shell/app_ports.hpp"

namespace desktop {

// The window `main` on GTK. The shell's calls (the stored placement) speak
// logical pixels, like the configuration's sizes, so a stored placement means
// the same at every display scale. The page's window operations speak device
// pixels and convert through the GDK scale factor it can read.
class HostWindow final : public shell::Window {
 public:
  HostWindow(const WindowConfig& config, const std::string& icon_png, bool transparent);
  ~HostWindow() override;
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  GtkWindow* gtk() const { return window_; }
  const std::string& label() const { return label_; }
  int scale() const;

  base::Status set_min_size(shell::LogicalSize size) override;
  base::Status set_size(shell::LogicalSize size) override;
  base::Status set_position(shell::LogicalPosition position) override;
  base::Status set_always_on_top(bool on_top) override;
  base::Result<shell::LogicalPosition> outer_position() override;
  base::Result<shell::LogicalSize> outer_size() override;

  // Remembers the last pointer press inside the window: a window drag starts from it.
  void note_button_press(const GdkEventButton& event);
  // While a drag runs, the window follows the pointer's moves and the drag
  // ends with the button's release. The page still gets every event.
  void note_motion(const GdkEventMotion& event);
  void note_button_release(const GdkEventButton& event);

  // "plugin:window|{operation}" with its JSON arguments, found in the table of
  // window operations.
  base::Result<nlohmann::json> operation(std::string_view op, const nlohmann::json& args);

  // What one operation of the table gets (defined in window.cpp).
  struct OperationCall;

  // Called when the native window goes away, so no call touches it afterwards.
  void forget();

 private:
  using Operation = base::Result<nlohmann::json> (*)(HostWindow& self, const OperationCall& call);
  using OperationEntry = desktop::OperationEntry<Operation>;
  static const OperationEntry kOperations[];
  struct Handlers;  // the table's handlers (window.cpp)

  nlohmann::json monitor_json(GdkMonitor* monitor) const;
  void request_size(int width, int height);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);

  GtkWindow* window_ = nullptr;
  std::string label_;
  bool always_on_top_ = false;
  bool have_press_ = false;
  guint press_button_ = 0;
  gint press_x_ = 0, press_y_ = 0;
  guint32 press_time_ = 0;
  // The drag of the window: the window's place and the pointer's when it began.
  bool follow_ = false;
  gint follow_window_x_ = 0, follow_window_y_ = 0;
  gint follow_pointer_x_ = 0, follow_pointer_y_ = 0;
  bool start_follow(GdkDisplay* display);
  void follow_to(gint root_x, gint root_y);
  // The last size asked of the window (logical pixels) until the window
  // manager has answered it. Under a window manager the window keeps its old
  // size for a while after a resize, and a minimum size set meanwhile must
  // grow from the size asked for, not from the old one.
  bool size_pending_ = false;
  int pending_w_ = 0, pending_h_ = 0;
  int before_w_ = 0, before_h_ = 0;  // the size when it was asked for
  bool min_deferred_ = false;
  GdkGeometry deferred_min_{};
  gulong configure_handler_ = 0;
};

}  // namespace desktop
