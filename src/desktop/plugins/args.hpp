#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace desktop {

// "invalid args `{key}` for command `{command}`: {reason}", the framing the
// program's own commands use too.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason);

// Required arguments of a shell operation, read without trusting their types.
// Each error is the full argument error of `command`.
base::Result<std::string> text_arg(std::string_view command, const nlohmann::json& args, std::string_view key);
// A finite number, rounded, within the signed 32-bit range.
base::Result<std::int64_t> number_arg(std::string_view command, const nlohmann::json& args, std::string_view key);
base::Result<bool> bool_arg(std::string_view command, const nlohmann::json& args, std::string_view key);

// Optional page arguments that fall back when missing or of another type.
std::string text_or(const nlohmann::json& args, std::string_view key, std::string fallback = {});
bool flag_or_false(const nlohmann::json& args, std::string_view key);

}  // namespace desktop
