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

using Operation = void (*)(AppCore& core, const PluginCall& call);

// Listeners live in the page's injected script; the native side only hands
// out their ids and delivers emitted events.
constexpr OperationEntry<Operation> kOperations[] = {
    {"listen", [](AppCore& core, const PluginCall& c) { c.settle(core.next_listener++); }},
    {"unlisten", [](AppCore&, const PluginCall& c) { c.settle(nullptr); }},
    {"emit", emit},
    {"emit_to", emit},
};

}  // namespace

void event_plugin(AppCore& core, const PluginCall& call) {
  if (const Operation* run = find_operation<Operation>(kOperations, call.operation)) return (*run)(core, call);
  call.unsupported();
}

}  // namespace desktop
