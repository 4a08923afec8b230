#include "desktop/core.hpp"
#include "desktop/plugins/plugin.hpp"

namespace desktop {

using json = nlohmann::json;

// "plugin:window|…": the window `main`'s own table of operations.
void window_plugin(AppCore& core, const PluginCall& call) {
  HostWindow* window = core.live_window();
  if (!window) return call.reject("main window not found");
  call.settle(window->operation(call.operation, call.args));
}

// "plugin:webview|…": the one webview fills the window `main`.
void webview_plugin(AppCore& core, const PluginCall& call) {
  using Operation = void (*)(AppCore& core, const PluginCall& call);
  static constexpr OperationEntry<Operation> kOperations[] = {
      {"get_all_webviews", [](AppCore&, const PluginCall& c) { c.settle(json::array({"main"})); }},
      {"webview_position", [](AppCore&, const PluginCall& c) { c.settle(json{{"x", 0}, {"y", 0}}); }},
      {"webview_size",
       [](AppCore& core, const PluginCall& c) {
         if (HostWindow* window = core.live_window()) return c.settle(window->operation("inner_size", c.args));
         c.unsupported();
       }},
      {"internal_toggle_devtools", [](AppCore&, const PluginCall& c) { c.settle(nullptr); }},
  };
  if (const Operation* run = find_operation<Operation>(kOperations, call.operation)) return (*run)(core, call);
  call.unsupported();
}

}  // namespace desktop
