/*
 * Builds the error texts for refused JSON arguments. describe_json_value names a found value by
 * its type through name_found, adding a short rendering for scalars and strings. invalid_type and
 * invalid_value wrap that description with what was expected. invalid_arg puts the key and command
 * in front of any reason, and missing_arg reuses it so a missing key reads like any other refusal.
 */
#include "models/json_args.hpp"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "models/json.hpp"
#include "text/text.hpp"

namespace models::json {

using Json = nlohmann::json;

namespace {

// Long strings are shortened in error texts: the reason names the value, it
// does not echo a whole payload back.
constexpr std::size_t kDescribedChars = 48;

std::string quoted(const std::string& s) {
  // A 60-character string keeps its first 48 characters here. The dump below quotes and escapes
  // them with ensure_ascii off, and replaces bytes that are not UTF-8 with U+FFFD instead of
  // throwing.
  const std::string_view cut = text::take_chars(s, kDescribedChars);
  std::string shown = Json(std::string(cut)).dump(-1, ' ', false, Json::error_handler_t::replace);
  // The dots go before the closing quote, so the 60-character case shows as "<48 characters>...".
  if (cut.size() < s.size()) shown.insert(shown.size() - 1, "...");
  return shown;
}

}  // namespace

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return name_found(Found::null);
    case Json::value_t::boolean:
      return name_found(Found::boolean, value.get<bool>() ? "true" : "false");
    case Json::value_t::number_unsigned:
      return name_found(Found::integer, std::to_string(value.get<uint64_t>()));
    case Json::value_t::number_integer:
      return name_found(Found::integer, std::to_string(value.get<int64_t>()));
    case Json::value_t::number_float: {
      // The JSON writer turns a non-finite float into null; name it instead.
      const double d = value.get<double>();
      if (std::isnan(d)) return name_found(Found::floating_point, "NaN");
      if (std::isinf(d)) return name_found(Found::floating_point, d < 0 ? "-inf" : "inf");
      return name_found(Found::floating_point, value.dump());
    }
    case Json::value_t::string:
      return name_found(Found::string, quoted(value.get_ref<const std::string&>()));
    case Json::value_t::array:
      return name_found(Found::sequence);
    case Json::value_t::object:
      return name_found(Found::map);
    case Json::value_t::binary:
      return name_found(Found::byte_array);
    case Json::value_t::discarded:
      break;
  }
  // Reached only for a discarded value, which the switch leaves by break.
  return "unknown value";
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(value), expected);
}

std::string invalid_value(const Json& value, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe_json_value(value), expected);
}

std::string invalid_arg(std::string_view command, std::string_view key, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string missing_arg(std::string_view command, std::string_view key) {
  // Command "save" and key "language" give "invalid args `language` for command `save`: command
  // save missing required key language".
  return invalid_arg(command, key, fmt::format("command {} missing required key {}", command, key));
}

}  // namespace models::json
