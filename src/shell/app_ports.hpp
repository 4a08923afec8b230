#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace shell {

// Logical pixels (GDK's application pixels): what the stored placement and
// the configuration speak, so a placement means the same at every display
// scale.
struct LogicalPosition {
  int32_t x = 0;
  int32_t y = 0;
};

struct LogicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// What the shell asks of the window `main`, in logical pixels; the page's own
// window calls carry device pixels and are converted in the desktop layer.
// Every call happens on the main thread.
class Window {
 public:
  virtual ~Window() = default;
  virtual base::Status set_min_size(LogicalSize size) = 0;
  virtual base::Status set_size(LogicalSize size) = 0;
  virtual base::Status set_position(LogicalPosition position) = 0;
  virtual base::Status set_always_on_top(bool on_top) = 0;
  virtual base::Result<LogicalPosition> outer_position() = 0;
  virtual base::Result<LogicalSize> outer_size() = 0;
};

enum class ShortcutState { pressed, released };

// The shortcut as parsed by the shortcut service.
struct Shortcut {
  bool alt = false;
  bool shift = false;
  bool control = false;
  bool super = false;
  std::string key;  // "Space" for the voice shortcut
};

using ShortcutHandler = std::function<void(const Shortcut&, ShortcutState)>;

// The application handle the commands and the setup step receive.
class App {
 public:
  virtual ~App() = default;
  // The window labelled `main`, or nullptr when there is none.
  virtual Window* main_window() = 0;
  // Sends an event to every listener of the page. Safe from any thread;
  // delivery happens on the main thread. A failed emit is dropped.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
  // Registers a system-wide shortcut such as "alt+space"; the handler runs
  // on the main thread for a press and on a short-lived thread for the release.
  virtual base::Status register_global_shortcut(std::string_view accelerator, ShortcutHandler handler) = 0;
};

}  // namespace shell
