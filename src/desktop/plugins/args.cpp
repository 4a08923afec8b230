/*
 * Reads arguments of shell operations out of a JSON object. Required readers fail with
 * ErrorKind::invalid and messages built by models::json; optional readers return a fallback. All
 * of them look keys up through find, so a non-object args behaves like an object without the key.
 */
#include "desktop/plugins/args.hpp"

#include <cmath>
#include <limits>

#include "models/json_args.hpp"

namespace desktop {

using json = nlohmann::json;

namespace {

// The same wording as the program's own command arguments, so the page reads one
// form of error whichever side refused the value.
std::string wrong_type(std::string_view command, std::string_view key, const json& value, std::string_view expected) {
  return models::json::invalid_arg(command, key, models::json::invalid_type(value, expected));
}

// The returned pointer points into args and is only valid while args lives.
const json* find(const json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

}  // namespace

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  return models::json::invalid_arg(command, key, reason);
}

base::Result<std::string> text_arg(std::string_view command, const json& args, std::string_view key) {
  const json* value = find(args, key);
  if (!value) return base::fail(base::ErrorKind::invalid, models::json::missing_arg(command, key));
  if (!value->is_string()) return base::fail(base::ErrorKind::invalid, wrong_type(command, key, *value, "a string"));
  return value->get<std::string>();
}

// The range is that of a signed 32-bit integer, even though the result type is 64-bit.
base::Result<std::int64_t> number_arg(std::string_view command, const json& args, std::string_view key) {
  const json* value = find(args, key);
  if (!value) return base::fail(base::ErrorKind::invalid, models::json::missing_arg(command, key));
  // The finiteness check comes before rounding, so NaN and infinities are rejected as a wrong
  // type, not as out of range.
  if (!value->is_number() || !std::isfinite(value->get<double>()))
    return base::fail(base::ErrorKind::invalid, wrong_type(command, key, *value, "a number"));
  // std::round rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3; 3e9 is then
  // rejected as out of range.
  const double d = std::round(value->get<double>());
  if (d < std::numeric_limits<std::int32_t>::min() || d > std::numeric_limits<std::int32_t>::max())
    return base::fail(base::ErrorKind::invalid, invalid_args(command, key, "number out of range"));
  return static_cast<std::int64_t>(d);
}

base::Result<bool> bool_arg(std::string_view command, const json& args, std::string_view key) {
  const json* value = find(args, key);
  if (!value) return base::fail(base::ErrorKind::invalid, models::json::missing_arg(command, key));
  if (!value->is_boolean()) return base::fail(base::ErrorKind::invalid, wrong_type(command, key, *value, "a boolean"));
  return value->get<bool>();
}

std::string text_or(const json& args, std::string_view key, std::string fallback) {
  const json* value = find(args, key);
  // A present key of another type, e.g. a number, also yields the fallback.
  return value && value->is_string() ? value->get<std::string>() : std::move(fallback);
}

bool flag_or_false(const json& args, std::string_view key) {
  const json* value = find(args, key);
  // Only a JSON true gives true; missing, false and non-boolean values all give false.
  return value && value->is_boolean() && value->get<bool>();
}

}  // namespace desktop
