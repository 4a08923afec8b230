#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace desktop {

// Pure path helpers of the page (join, dirname, basename, extname, normalize, is_absolute).
base::Result<nlohmann::json> path_operation(std::string_view operation, const nlohmann::json& args);

}  // namespace desktop
