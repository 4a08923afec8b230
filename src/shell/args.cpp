/*
 * Reads typed command arguments from a JSON object by key. Each reader tells a missing key, a
 * value of the wrong JSON type and a value out of range apart, and wraps the reason in an
 * invalid-kind error that names the command and the key. Arguments that are not an object leave
 * args_ null, so every key reads as missing. The optional readers answer absent for a missing key
 * and for null alike.
 */
#include "shell/args.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "models/attachment.hpp"
#include "models/json_args.hpp"

namespace shell {

using models::json::invalid_type;
using models::json::invalid_value;
using nlohmann::json;

// Only a pointer to the caller's JSON is kept, so the reader must not outlive the arguments it was
// given.
ArgReader::ArgReader(std::string_view command, const json& args)
    : command_(command), args_(args.is_object() ? &args : nullptr) {}

const json* ArgReader::find(std::string_view key) const {
  if (!args_) return nullptr;
  const auto it = args_->find(key);
  return it == args_->end() ? nullptr : &*it;
}

base::Error ArgReader::error(std::string_view key, std::string_view reason) const {
  return base::Error(base::ErrorKind::invalid, models::json::invalid_arg(command_, key, reason));
}

base::Error ArgReader::missing(std::string_view key) const {
  return base::Error(base::ErrorKind::invalid, models::json::missing_arg(command_, key));
}

base::Result<std::string> ArgReader::text(std::string_view key) const {
  const json* v = find(key);
  if (!v) return std::unexpected(missing(key));
  if (!v->is_string()) return std::unexpected(error(key, invalid_type(*v, "a string")));
  return v->get<std::string>();
}

base::Result<std::string_view> ArgReader::text_view(std::string_view key) const {
  const json* v = find(key);
  if (!v) return std::unexpected(missing(key));
  if (!v->is_string()) return std::unexpected(error(key, invalid_type(*v, "a string")));
  // get_ref refers to the string inside the JSON, so the view stays valid only while the arguments
  // live.
  return std::string_view(v->get_ref<const std::string&>());
}

base::Result<std::optional<std::string>> ArgReader::optional_text(std::string_view key) const {
  const json* v = find(key);
  // Missing and null both give absent; any other non-string value is a type error.
  if (!v || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return std::unexpected(error(key, invalid_type(*v, "a string")));
  return std::optional<std::string>(v->get<std::string>());
}

base::Result<bool> ArgReader::boolean(std::string_view key) const {
  const json* v = find(key);
  if (!v) return std::unexpected(missing(key));
  if (!v->is_boolean()) return std::unexpected(error(key, invalid_type(*v, "a boolean")));
  return v->get<bool>();
}

base::Result<double> ArgReader::number(std::string_view key) const {
  const json* v = find(key);
  if (!v) return std::unexpected(missing(key));
  // Whole numbers pass too: 3 reads as 3.0.
  if (!v->is_number()) return std::unexpected(error(key, invalid_type(*v, "f64")));
  const double d = v->get<double>();
  if (!std::isfinite(d)) return std::unexpected(error(key, invalid_value(*v, "a finite f64")));
  return d;
}

base::Result<int32_t> ArgReader::integer(std::string_view key) const {
  const json* v = find(key);
  if (!v) return std::unexpected(missing(key));
  // The library stores non-negative whole numbers as unsigned, so they are checked here:
  // 3000000000 is above 2147483647 and is refused as a value. A fraction such as 1.5 is neither
  // kind and gets the type error at the end.
  if (v->is_number_unsigned()) {
    const uint64_t u = v->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      return std::unexpected(error(key, invalid_value(*v, "i32")));
    }
    return static_cast<int32_t>(u);
  }
  if (v->is_number_integer()) {
    const int64_t i = v->get<int64_t>();
    // Negative numbers come here: -2147483649 is below the 32-bit minimum and is refused.
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) {
      return std::unexpected(error(key, invalid_value(*v, "i32")));
    }
    return static_cast<int32_t>(i);
  }
  return std::unexpected(error(key, invalid_type(*v, "i32")));
}

base::Result<std::optional<uint32_t>> ArgReader::optional_count(std::string_view key) const {
  const json* v = find(key);
  if (!v || v->is_null()) return std::optional<uint32_t>();
  if (v->is_number_unsigned()) {
    const uint64_t u = v->get<uint64_t>();
    if (u > std::numeric_limits<uint32_t>::max()) return std::unexpected(error(key, invalid_value(*v, "u32")));
    return std::optional<uint32_t>(static_cast<uint32_t>(u));
  }
  if (v->is_number_integer()) {
    // Negative whole numbers are out of range, not of the wrong type.
    const int64_t i = v->get<int64_t>();
    // -1 is refused here as out of range, not as the wrong type.
    if (i < 0 || i > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
      return std::unexpected(error(key, invalid_value(*v, "u32")));
    }
    return std::optional<uint32_t>(static_cast<uint32_t>(i));
  }
  return std::unexpected(error(key, invalid_type(*v, "u32")));
}

base::Result<std::optional<std::vector<models::ChatAttachmentInput>>> ArgReader::optional_attachments(
    std::string_view key) const {
  using List = std::optional<std::vector<models::ChatAttachmentInput>>;
  const json* v = find(key);
  if (!v || v->is_null()) return List();
  // The record reader reads the list under "attachments" of an argument object.
  const json wrapped = key == "attachments" ? json() : json::object({{"attachments", *v}});
  auto read = models::read_chat_attachments_arg(key == "attachments" ? *args_ : wrapped);
  // A list the page cannot have meant is an attachment refusal like the others.
  if (!read) return std::unexpected(base::Error(base::ErrorKind::attachment, error(key, read.error().text).text));
  return std::move(*read);
}

}  // namespace shell
