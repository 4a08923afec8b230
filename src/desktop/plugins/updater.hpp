#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "update/service.hpp"

namespace desktop {

inline constexpr const char* kUpdaterInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";
// Every configured endpoint must be https; checked before any call is made.
base::Status check_updater_endpoints(const std::vector<std::string>& endpoints);
// `check` or `download_and_install` on the service (blocking: call it off the
// main thread).
base::Result<nlohmann::json> updater_operation(update::Service& service, std::string_view operation);

}  // namespace desktop
