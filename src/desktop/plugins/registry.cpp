#include "desktop/plugins/plugin.hpp"

#include "desktop/responder.hpp"

namespace desktop {

namespace {

constexpr PluginEntry kPlugins[] = {
    {"window", window_plugin},   {"webview", webview_plugin}, {"event", event_plugin},
    {"app", app_plugin},         {"path", path_plugin},       {"fs", fs_plugin},
    {"autostart", autostart_plugin}, {"dialog", dialog_plugin}, {"process", process_plugin},
    {"updater", updater_plugin},
};

}  // namespace

std::span<const PluginEntry> plugin_table() {
  return kPlugins;
}

const PluginEntry* find_plugin(std::string_view module) {
  for (const auto& entry : kPlugins)
    if (entry.module == module) return &entry;
  return nullptr;
}

void PluginCall::settle(const base::Result<nlohmann::json>& result) const {
  desktop::settle(*responder, result);
}

void PluginCall::unsupported() const {
  responder->reject(key + " is not supported by this shell");
}

}  // namespace desktop
