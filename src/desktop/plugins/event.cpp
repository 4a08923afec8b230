#include "desktop/core.hpp"
#include "desktop/plugins/args.hpp"
#include "desktop/plugins/plugin.hpp"

namespace desktop {

using json = nlohmann::json;

namespace {

void emit(AppCore& core, const PluginCall& call) {
  auto event = text_arg(call.key, call.args, "event");
  if (!event) return call.reject(event.error().text);
  core.emit_now(*event, call.args.value("payload", json(nullptr)));
  call.settle(nullptr);
}

// Listeners live in the page's injected script; the native side only hands
// out their ids and delivers emitted events.
constexpr OperationEntry<PluginHandler> kOperations[] = {
    {"listen", [](AppCore& core, const PluginCall& c) { c.settle(core.next_listener++); }},
    {"unlisten", [](AppCore&, const PluginCall& c) { c.settle(nullptr); }},
    {"emit", emit},
    {"emit_to", emit},
};

}  // namespace

void event_plugin(AppCore& core, const PluginCall& call) {
  run_operation(kOperations, core, call);
}

}  // namespace desktop
