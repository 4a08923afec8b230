/*
 * Maps "plugin:autostart|" operation names to the Autostart entry's methods through a lookup
 * table. enable and disable reply null once they succeed, and is_enabled replies with a boolean.
 * An unknown name fails as invalid. autostart_plugin settles the call right away, using the
 * Autostart held by the core.
 */
#include "desktop/plugins/autostart.hpp"

#include "desktop/core.hpp"
#include "desktop/plugins/plugin.hpp"

namespace desktop {

using json = nlohmann::json;

namespace {

using Operation = base::Result<json> (*)(const Autostart& autostart);

constexpr OperationEntry<Operation> kOperations[] = {
    {"enable",
     [](const Autostart& a) -> base::Result<json> {
       // A failure of enable becomes the operation's result; otherwise the reply is null.
       TRY(a.enable());
       return nullptr;
     }},
    {"disable",
     [](const Autostart& a) -> base::Result<json> {
       TRY(a.disable());
       return nullptr;
     }},
    {"is_enabled", [](const Autostart& a) -> base::Result<json> { return a.is_enabled(); }},
};

}  // namespace

base::Result<json> autostart_operation(const Autostart& autostart, std::string_view operation) {
  if (const Operation* run = find_operation<Operation>(kOperations, operation)) return (*run)(autostart);
  return base::fail(base::ErrorKind::invalid,
                    "plugin:autostart|" + std::string(operation) + " is not supported by this shell");
}

// Runs synchronously on the caller's thread, unlike the file operations.
void autostart_plugin(AppCore& core, const PluginCall& call) {
  call.settle(autostart_operation(core.autostart, call.operation));
}

}  // namespace desktop
