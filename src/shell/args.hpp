#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "models/attachment.hpp"

namespace shell {

// An argument's reason reads "invalid type: null, expected a string" and the
// like (models/json_args.hpp, shared with the desktop plugins).

// Reads a command's arguments by key. Each reader answers the value or the full
// argument error, "invalid args `{key}` for command `{command}`: {reason}".
// Arguments that are not a JSON object are read as an object without keys.
class ArgReader {
 public:
  ArgReader(std::string_view command, const nlohmann::json& args);

  base::Result<std::string> text(std::string_view key) const;
  // The same text where the arguments hold it, for as long as they live (a
  // command's call): a backup's tens of MiB are not copied.
  base::Result<std::string_view> text_view(std::string_view key) const;
  base::Result<std::optional<std::string>> optional_text(std::string_view key) const;
  base::Result<bool> boolean(std::string_view key) const;
  // Any JSON number as a 64-bit float; non-finite values are refused.
  base::Result<double> number(std::string_view key) const;
  // A whole number within the signed 32-bit range.
  base::Result<int32_t> integer(std::string_view key) const;
  // A whole number from 0 to 4,294,967,295; missing or null is absent.
  base::Result<std::optional<uint32_t>> optional_count(std::string_view key) const;
  // A list of attachment records; missing or null is absent.
  base::Result<std::optional<std::vector<models::ChatAttachmentInput>>> optional_attachments(
      std::string_view key) const;

  // Whether the arguments hold `key` at all (null counts as held).
  bool has(std::string_view key) const { return find(key) != nullptr; }

  const std::string& command() const { return command_; }

 private:
  // The value under `key`, or nullptr when the key is missing.
  const nlohmann::json* find(std::string_view key) const;
  base::Error error(std::string_view key, std::string_view reason) const;
  base::Error missing(std::string_view key) const;

  std::string command_;
  const nlohmann::json* args_;
};

// One argument of a command's table row: its key and the reader for its type.
template <class T>
struct Arg {
  std::string_view key;
  base::Result<T> (ArgReader::*read)(std::string_view) const;
};

namespace arg {
inline Arg<std::string> text(std::string_view key) {
  return {key, &ArgReader::text};
}
inline Arg<std::string_view> text_view(std::string_view key) {
  return {key, &ArgReader::text_view};
}
inline Arg<std::optional<std::string>> optional_text(std::string_view key) {
  return {key, &ArgReader::optional_text};
}
inline Arg<bool> boolean(std::string_view key) {
  return {key, &ArgReader::boolean};
}
inline Arg<double> number(std::string_view key) {
  return {key, &ArgReader::number};
}
inline Arg<int32_t> integer(std::string_view key) {
  return {key, &ArgReader::integer};
}
inline Arg<std::optional<uint32_t>> optional_count(std::string_view key) {
  return {key, &ArgReader::optional_count};
}
inline Arg<std::optional<std::vector<models::ChatAttachmentInput>>> optional_attachments(std::string_view key) {
  return {key, &ArgReader::optional_attachments};
}
}  // namespace arg

// Decodes the arguments in the given order; the first that fails is the answer
// and the later ones are not examined.
template <class... Ts>
base::Result<std::tuple<Ts...>> decode_args(const ArgReader& reader, const Arg<Ts>&... specs) {
  std::tuple<std::optional<Ts>...> slots;
  base::Error failure;
  bool ok = true;
  const auto spec_tuple = std::forward_as_tuple(specs...);
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if (!ok) return;
          const auto& spec = std::get<I>(spec_tuple);
          auto value = (reader.*spec.read)(spec.key);
          if (!value) {
            ok = false;
            failure = std::move(value.error());
            return;
          }
          std::get<I>(slots).emplace(std::move(*value));
        }(),
        ...);
  }(std::index_sequence_for<Ts...>{});
  if (!ok) return std::unexpected(std::move(failure));
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::tuple<Ts...>(std::move(*std::get<I>(slots))...);
  }(std::index_sequence_for<Ts...>{});
}

}  // namespace shell
