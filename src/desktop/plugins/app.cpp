/*
 * Answers "plugin:app|" calls from a table of named function pointers that each build a JSON reply
 * from the AppContext. app_plugin looks up the operation, settles the call with that reply, or
 * reports it as unsupported.
 */
#include "desktop/core.hpp"
#include "desktop/plugins/plugin.hpp"

namespace desktop {

using json = nlohmann::json;

namespace {

using Operation = json (*)(const AppContext& context);

// version and shell_version both report package.version_text; bundle_type and the two listener
// operations always reply null.
constexpr OperationEntry<Operation> kOperations[] = {
    {"version", [](const AppContext& c) -> json { return c.package.version_text; }},
    {"shell_version", [](const AppContext& c) -> json { return c.package.version_text; }},
    {"name", [](const AppContext& c) -> json { return c.product_name; }},
    {"identifier", [](const AppContext& c) -> json { return c.identifier; }},
    {"bundle_type", [](const AppContext&) -> json { return nullptr; }},
    {"register_listener", [](const AppContext&) -> json { return nullptr; }},
    {"remove_listener", [](const AppContext&) -> json { return nullptr; }},
};

}  // namespace

// "plugin:app|…": what the program is.
void app_plugin(AppCore& core, const PluginCall& call) {
  // Settling returns at once, so a matched operation never reaches the unsupported reply.
  if (const Operation* run = find_operation<Operation>(kOperations, call.operation))
    return call.settle((*run)(core.context));
  call.unsupported();
}

}  // namespace desktop
