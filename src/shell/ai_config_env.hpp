#pragma once

#include <optional>
#include <string>

#include "ai/ai_config.hpp"
#include "shell/env.hpp"

namespace shell {

// Reads each AiConfig field's chain of variables; the first value left after trimming wins.
ai::AiConfig ai_config_from_env();
ai::AiConfig ai_config_from_env(const EnvLookup& lookup);

// Absent stays absent; otherwise trimmed of Unicode white space, absent when empty.
std::optional<std::string> non_empty(const std::optional<std::string>& value);

}  // namespace shell
