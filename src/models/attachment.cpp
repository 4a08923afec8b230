/*
 * Reads chat attachment records out of a command's argument object. The record reader binds one
 * field reader to each member of a local ChatAttachmentInput and lets read_struct walk an object
 * in sorted, last-value-wins order. The list reader takes the `attachments` member and reads each
 * element with the record reader. The nlohmann overloads convert only that member into a document,
 * wrap it in a one-member object and pass it to the same list reader, so each input path shares
 * one set of checks and error texts.
 */
#include "models/attachment.hpp"

#include <array>
#include <nlohmann/json.hpp>

namespace models {

using json::FieldReader;
using json::Value;

namespace {

using json::field;

}  // namespace

base::Result<ChatAttachmentInput> read_chat_attachment(const Value& value) {
  ChatAttachmentInput a;
  // Each reader holds a reference into `a`, so the array must not outlive it. The order of entries
  // is also the positional order used when the record arrives as a ten-element array.
  const std::array fields = {
      field("id", true, a.id, json::read_string),
      field("name", true, a.name, json::read_string),
      field("kind", true, a.kind, json::read_string),
      field("mime_type", true, a.mime_type, json::read_string),
      field("size_bytes", true, a.size_bytes, json::read_u64),
      field("text_excerpt", false, a.text_excerpt, json::read_optional_string),
      field("preview_image_data_url", false, a.preview_image_data_url, json::read_optional_string),
      field("video_duration_sec", false, a.video_duration_sec, json::read_optional_f64),
      field("video_width", false, a.video_width, json::read_optional_u32),
      field("video_height", false, a.video_height, json::read_optional_u32),
  };
  // The argument object was parsed into a map: keys come sorted, one value each.
  TRY(json::read_struct(value, "ChatAttachmentInput", fields, json::KeyOrder::sorted_last_wins));
  return a;
}

base::Result<std::optional<std::vector<ChatAttachmentInput>>> read_chat_attachments_arg(const Value& args) {
  using List = std::vector<ChatAttachmentInput>;
  const Value* value = args.find("attachments");
  // A missing key and an explicit null both give nullopt, while `[]` gives an engaged, empty
  // vector, so callers can tell "not sent" from "sent empty".
  if (!value || value->is_null()) return std::optional<List>();
  const auto* items = value->array();
  if (!items) return std::unexpected(json::invalid_type(*value, "a sequence"));
  List out;
  out.reserve(items->size());
  for (const Value& item : *items) {
    // TRY returns at the first bad element, and the elements already read are dropped with `out`.
    auto a = TRY(read_chat_attachment(item));
    out.push_back(std::move(a));
  }
  return std::optional<List>(std::move(out));
}

namespace {

template <class Json>
base::Result<std::optional<std::vector<ChatAttachmentInput>>> read_from_nlohmann(const Json& args) {
  using List = std::vector<ChatAttachmentInput>;
  // Arguments that are not an object are treated as having no attachments rather than failing.
  if (!args.is_object()) return std::optional<List>();
  const auto it = args.find("attachments");
  if (it == args.end()) return std::optional<List>();
  auto converted = TRY(json::from_nlohmann(*it));
  // Rewrapping lets the Value overload apply its null, array and element rules unchanged, so both
  // nlohmann forms and parsed documents give the same results and messages.
  Value wrapper(Value::Object{json::Member{"attachments", std::move(converted)}});
  return read_chat_attachments_arg(wrapper);
}

}  // namespace

base::Result<std::optional<std::vector<ChatAttachmentInput>>> read_chat_attachments_arg(const nlohmann::json& args) {
  return read_from_nlohmann(args);
}

base::Result<std::optional<std::vector<ChatAttachmentInput>>> read_chat_attachments_arg(
    const nlohmann::ordered_json& args) {
  return read_from_nlohmann(args);
}

}  // namespace models
