#pragma once

// The texts of a JSON argument that was refused, shared by the command
// dispatcher and the desktop plugins so both fail with the same wording:
// "invalid args `{key}` for command `{command}`: invalid type: null, expected a string".

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace models::json {

// The found value as the messages name it (name_found's words). Unlike the
// record readers' describe, a long string is cut to 48 characters and "...",
// text that is not UTF-8 is shown with U+FFFD, a float as nlohmann writes it,
// and a non-finite float or byte array can occur.
std::string describe_json_value(const nlohmann::json& value);
// "invalid type: {described value}, expected {expected}"
std::string invalid_type(const nlohmann::json& value, std::string_view expected);
// "invalid value: {described value}, expected {expected}"
std::string invalid_value(const nlohmann::json& value, std::string_view expected);

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_arg(std::string_view command, std::string_view key, std::string_view reason);
// The same with "command {command} missing required key {key}" as the reason.
std::string missing_arg(std::string_view command, std::string_view key);

}  // namespace models::json
