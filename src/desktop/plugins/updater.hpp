#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace desktop {

// The updater is not part of this build yet; every call says so, after
// refusing an endpoint that is not https.
inline constexpr const char* kUpdaterUnavailable = "the updater is not available in this build";
inline constexpr const char* kUpdaterInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";
base::Result<nlohmann::json> updater_operation(const std::vector<std::string>& endpoints,
                                               std::string_view operation);

}  // namespace desktop
