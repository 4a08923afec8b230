#pragma once

// "plugin:autostart|…": enable, disable and is_enabled of the XDG entry.

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "desktop/autostart_entry.hpp"

namespace desktop {

base::Result<nlohmann::json> autostart_operation(const Autostart& autostart, std::string_view operation);

}  // namespace desktop
