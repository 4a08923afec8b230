#include "desktop/plugins/updater.hpp"

#include <cctype>

#include "desktop/core.hpp"
#include "desktop/plugins/plugin.hpp"

namespace desktop {

base::Result<nlohmann::json> updater_operation(const std::vector<std::string>& endpoints, std::string_view) {
  for (const auto& endpoint : endpoints) {
    std::string scheme = endpoint.substr(0, endpoint.find(':'));
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (endpoint.find("://") == std::string::npos || scheme != "https")
      return base::fail(base::ErrorKind::invalid, kUpdaterInsecureEndpoint);
  }
  return base::fail(base::ErrorKind::not_found, kUpdaterUnavailable);
}

void updater_plugin(AppCore& core, const PluginCall& call) {
  call.settle(updater_operation(core.context.updater.endpoints, call.operation));
}

}  // namespace desktop
