/*
 * Serves plugin:updater calls. Every configured endpoint is checked for https before anything
 * runs. The operation then runs on the update thread against the core's update service, and its
 * result, or the text of any exception it throws, settles the call there.
 */
#include "desktop/plugins/updater.hpp"

#include <cctype>

#include "desktop/core.hpp"
#include "desktop/plugins/plugin.hpp"

namespace desktop {

base::Status check_updater_endpoints(const std::vector<std::string>& endpoints) {
  for (const auto& endpoint : endpoints) {
    std::string scheme = endpoint.substr(0, endpoint.find(':'));
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (endpoint.find("://") == std::string::npos || scheme != "https")
      return base::fail(base::ErrorKind::invalid, kUpdaterInsecureEndpoint);
  }
  return {};
}

namespace {

using Operation = base::Result<nlohmann::json> (*)(update::Service& service);

constexpr OperationEntry<Operation> kOperations[] = {
    {"check", [](update::Service& s) { return s.check(); }},
    {"download_and_install", [](update::Service& s) { return s.download_and_install(); }},
};

}  // namespace

base::Result<nlohmann::json> updater_operation(update::Service& service, std::string_view operation) {
  if (const Operation* run = find_operation<Operation>(kOperations, operation)) return (*run)(service);
  return base::fail(base::ErrorKind::invalid, "updater." + std::string(operation) + " is not supported");
}

void updater_plugin(AppCore& core, const PluginCall& call) {
  if (auto endpoints = check_updater_endpoints(core.context.updater.endpoints); !endpoints)
    return call.reject(endpoints.error().text);
  // The manifest and the package come over the network: never on the main
  // thread. The job holds the service, not the app.
  core.update_thread->post([service = core.updater, call] {
    try {
      call.settle(updater_operation(*service, call.operation));
    } catch (const std::exception& error) {
      call.reject(call.key + " failed: " + error.what());
    }
  });
}

}  // namespace desktop
