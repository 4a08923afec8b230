#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "models/json.hpp"
#include "base/result.hpp"

namespace models {

// One file attached to a chat message, as the user interface sends it. Only the
// JSON shape is checked when reading; the chat command checks the values.
struct ChatAttachmentInput {
  std::string id;
  std::string name;
  std::string kind;  // "image", "video" or "file"
  std::string mime_type;
  uint64_t size_bytes = 0;
  std::optional<std::string> text_excerpt;
  std::optional<std::string> preview_image_data_url;
  std::optional<double> video_duration_sec;
  std::optional<uint32_t> video_width;
  std::optional<uint32_t> video_height;

  bool operator==(const ChatAttachmentInput&) const = default;
};

// One record from an object (keys visited in byte order, a repeated key read
// with its last value, as the parsed argument object holds it) or from an
// array of exactly ten values.
base::Result<ChatAttachmentInput> read_chat_attachment(const json::Value& value);

// The value under `attachments` of a command's argument object: a missing key
// or null gives nullopt, else it must be an array of records. The first failing
// element ends the read with its error.
base::Result<std::optional<std::vector<ChatAttachmentInput>>> read_chat_attachments_arg(const json::Value& args);
base::Result<std::optional<std::vector<ChatAttachmentInput>>> read_chat_attachments_arg(const nlohmann::json& args);
base::Result<std::optional<std::vector<ChatAttachmentInput>>> read_chat_attachments_arg(
    const nlohmann::ordered_json& args);

}  // namespace models
