#pragma once

// A shell facility the page reaches as "plugin:{module}|{operation}". Each
// module is one file in this folder with one handler; the table in
// registry.cpp maps module names to handlers. To add a module: write its file
// and add its row there.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "desktop/operations.hpp"
#include "shell/dispatcher.hpp"

namespace desktop {

struct AppCore;

// The shell plugins registered at start-up, in registration order. Modules
// outside this list (window, webview, event, app, path) are always there.
inline constexpr const char* kPluginOrder[] = {"dialog", "fs", "autostart", "process", "updater"};

// One call of a plugin operation, with its reply channel.
struct PluginCall {
  std::string key;        // "plugin:fs|read_file"
  std::string module;     // "fs"
  std::string operation;  // "read_file"
  nlohmann::json args;
  std::shared_ptr<shell::Responder> responder;

  void settle(const base::Result<nlohmann::json>& result) const;
  void reject(std::string message) const { responder->reject(std::move(message)); }
  // "{key} is not supported by this shell"
  void unsupported() const;
};

using PluginHandler = void (*)(AppCore& core, const PluginCall& call);
// A module's name and its handler.
using PluginEntry = OperationEntry<PluginHandler>;

// The modules and their handlers; nullptr for a module nobody handles.
std::span<const PluginEntry> plugin_table();
const PluginHandler* find_plugin(std::string_view module);

// A module whose operations all take the call: the row named by the call's
// operation runs, and an operation the table lacks is unsupported.
void run_operation(std::span<const OperationEntry<PluginHandler>> operations, AppCore& core, const PluginCall& call);

// The handlers, one a file.
void window_plugin(AppCore& core, const PluginCall& call);
void webview_plugin(AppCore& core, const PluginCall& call);
void event_plugin(AppCore& core, const PluginCall& call);
void app_plugin(AppCore& core, const PluginCall& call);
void path_plugin(AppCore& core, const PluginCall& call);
void fs_plugin(AppCore& core, const PluginCall& call);
void autostart_plugin(AppCore& core, const PluginCall& call);
void dialog_plugin(AppCore& core, const PluginCall& call);
void process_plugin(AppCore& core, const PluginCall& call);
void updater_plugin(AppCore& core, const PluginCall& call);
void sound_plugin(AppCore& core, const PluginCall& call);

}  // namespace desktop
