/*
 * Holds the one table that maps plugin module names to handlers, and the shared helpers that look
 * rows up by exact name through `find_operation` and answer a `PluginCall`.
 */
#include "desktop/plugins/plugin.hpp"

#include "desktop/responder.hpp"

namespace desktop {

namespace {

constexpr PluginEntry kPlugins[] = {
    {"window", window_plugin},       {"webview", webview_plugin},
    {"event", event_plugin},         {"app", app_plugin},
    {"path", path_plugin},           {"fs", fs_plugin},
    {"autostart", autostart_plugin}, {"dialog", dialog_plugin},
    {"process", process_plugin},     {"updater", updater_plugin},
    {"sound", sound_plugin},
};

}  // namespace

std::span<const PluginEntry> plugin_table() {
  return kPlugins;
}

const PluginHandler* find_plugin(std::string_view module) {
  return find_operation<PluginHandler>(kPlugins, module);
}

void PluginCall::settle(const base::Result<nlohmann::json>& result) const {
  desktop::settle(*responder, result);
}

void run_operation(std::span<const OperationEntry<PluginHandler>> operations, AppCore& core, const PluginCall& call) {
  // An operation missing from the table is rejected with the call's full key, e.g.
  // "plugin:process|kill is not supported by this shell".
  if (const PluginHandler* run = find_operation<PluginHandler>(operations, call.operation)) return (*run)(core, call);
  call.unsupported();
}

void PluginCall::unsupported() const {
  responder->reject(key + " is not supported by this shell");
}

}  // namespace desktop
