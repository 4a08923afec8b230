// A command's JSON arguments, decoded by every argument reader.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "check.hpp"
#include "models/json_args.hpp"
#include "shell/args.hpp"

namespace {

using nlohmann::json;

constexpr std::string_view kCommand = "fuzzed_command";

// Every refusal is framed as the argument error of that key and command.
template <class T>
void framed(const base::Result<T>& result, std::string_view key) {
  if (result) return;
  // For the key "scale" the prefix is "invalid args `scale` for command `fuzzed_command`: ", and
  // some reason must follow it.
  const std::string prefix = "invalid args `" + std::string(key) + "` for command `" + std::string(kCommand) + "`: ";
  FUZZ_CHECK(result.error().text.starts_with(prefix));
  FUZZ_CHECK(result.error().text.size() > prefix.size());
}

// value is the raw JSON under key, or null when the key is absent or the arguments are not an
// object. Each read that succeeds is checked against it: text only from a string with the same
// content, and integer and count only from a JSON integer equal to the result.
void read_every_way(const shell::ArgReader& reader, const json* value, std::string_view key) {
  const auto text = reader.text(key);
  framed(text, key);
  if (text) FUZZ_CHECK(value && value->is_string() && *text == value->get_ref<const std::string&>());

  const auto optional_text = reader.optional_text(key);
  framed(optional_text, key);
  if (optional_text && *optional_text) FUZZ_CHECK(value && value->is_string());

  framed(reader.boolean(key), key);

  const auto number = reader.number(key);
  framed(number, key);
  if (number) FUZZ_CHECK(std::isfinite(*number));

  const auto integer = reader.integer(key);
  framed(integer, key);
  if (integer) FUZZ_CHECK(value && value->is_number_integer() && value->get<int64_t>() == *integer);

  const auto count = reader.optional_count(key);
  framed(count, key);
  // An absent count is a success with no value, so only a present count is compared.
  if (count && *count) FUZZ_CHECK(value && value->is_number_integer() && value->get<int64_t>() == **count);

  framed(reader.optional_attachments(key), key);

  // These two run on every value only so that a crash or throw on odd JSON shows up.
  if (value) {
    (void)models::json::describe_json_value(*value);
    (void)models::json::invalid_type(*value, "a string");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // With exceptions off, malformed text gives a discarded value that is skipped instead of
  // throwing.
  const json args = json::parse(fuzz::as_text(data, size), nullptr, false);
  if (args.is_discarded()) return 0;
  const shell::ArgReader reader(kCommand, args);

  // The keys the arguments have, and keys the commands read that may be missing.
  std::vector<std::string> keys = {"message", "attachments", "languageOverride", "bondDelta", "xpGain", "scale"};
  // The fixed keys are read even when missing, so the absent-key path is always reached; a key
  // that is both fixed and present is read twice.
  if (args.is_object())
    for (const auto& [key, _] : args.items()) keys.push_back(key);
  for (const auto& key : keys) {
    const json* value = nullptr;
    if (args.is_object())
      if (const auto it = args.find(key); it != args.end()) value = &*it;
    read_every_way(reader, value, key);
  }

  // Whole rows decode in order and stop at the first failure.
  auto chat = shell::decode_args(reader, shell::arg::text("message"), shell::arg::optional_attachments("attachments"),
                                 shell::arg::optional_text("languageOverride"));
  // Only the start is checked, since the failing key is not known here.
  if (!chat) FUZZ_CHECK(chat.error().text.starts_with("invalid args `"));
  // alwaysOnTop and opacity are not among the fixed keys, so this row often fails on its first
  // argument.
  auto window = shell::decode_args(reader, shell::arg::boolean("alwaysOnTop"), shell::arg::number("scale"),
                                   shell::arg::number("opacity"));
  if (!window) FUZZ_CHECK(window.error().text.starts_with("invalid args `"));
  return 0;
}
