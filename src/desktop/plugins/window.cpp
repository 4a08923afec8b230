/*
 * Routes the page's window and webview operations onto the live host window. Size and position
 * requests are first clamped against the monitors the window itself lists, and the webview module
 * answers from a fixed single-webview view.
 */
#include "desktop/core.hpp"
#include "desktop/plugins/plugin.hpp"
#include "desktop/plugins/window_bounds.hpp"

namespace desktop {

using json = nlohmann::json;

// "plugin:window|…": the window `main`'s own table of operations. Sizes and
// places are first kept to the monitors.
void window_plugin(AppCore& core, const PluginCall& call) {
  HostWindow* window = core.live_window();
  if (!window) return call.reject("main window not found");
  const std::string& op = call.operation;
  if (op == "set_size" || op == "set_min_size" || op == "set_position") {
    // If listing fails the monitor list is empty, and the clamping helpers then pass the arguments
    // through unchanged.
    const auto listed = window->operation("available_monitors", json::object());
    const auto monitors = listed ? monitors_from_json(*listed) : std::vector<MonitorRect>{};
    if (op != "set_position") return call.settle(window->operation(op, clamped_size_args(call.args, monitors)));
    const auto size = window->operation("outer_size", json::object());
    // Without a usable outer size the window counts as 1 x 1 px, so placement still keeps that one
    // pixel on a monitor.
    const std::int64_t w = size && size->is_object() ? size->value("width", std::int64_t{1}) : 1;
    const std::int64_t h = size && size->is_object() ? size->value("height", std::int64_t{1}) : 1;
    return call.settle(window->operation(op, clamped_position_args(call.args, w, h, monitors)));
  }
  call.settle(window->operation(call.operation, call.args));
}

// "plugin:webview|…": the one webview fills the window `main`.
void webview_plugin(AppCore& core, const PluginCall& call) {
  static constexpr OperationEntry<PluginHandler> kOperations[] = {
      {"get_all_webviews", [](AppCore&, const PluginCall& c) { c.settle(json::array({"main"})); }},
      {"webview_position", [](AppCore&, const PluginCall& c) { c.settle(json{{"x", 0}, {"y", 0}}); }},
      {"webview_size",
       [](AppCore& core, const PluginCall& c) {
         if (HostWindow* window = core.live_window()) return c.settle(window->operation("inner_size", c.args));
         // With no live window the inner size cannot be read, so the call is rejected as
         // unsupported.
         c.unsupported();
       }},
      {"internal_toggle_devtools", [](AppCore&, const PluginCall& c) { c.settle(nullptr); }},
  };
  run_operation(kOperations, core, call);
}

}  // namespace desktop
