#pragma once

// The model's reply record, read as leniently as the contract allows, and the
// reply step that turns the model's text into an AiOutput.

#include <optional>
#include <string>
#include <string_view>

#include "ai/ai_output.hpp"
#include "base/result.hpp"
#include "models/profile.hpp"

namespace ai {

struct ModelJsonReply {
  std::string reply;
  std::optional<std::string> emotion;
  std::optional<bool> remember;
  std::optional<std::string> memory;
  bool operator==(const ModelJsonReply&) const = default;
};

inline constexpr std::string_view kInvalidModelJson = "invalid JSON from model";

// Characters kept of a model's reply text and of the fact it asks to
// remember: whatever a peer sends, one reply can never make the store, the
// start-up payload or a backup unusable.
inline constexpr std::size_t kMaxReplyChars = 4000;

// The record in the text: up to three candidates (as sent, without its fence,
// with typographic quotes straightened), each read whole, as a JSON string
// holding the record, or as any top-level object inside it.
std::optional<ModelJsonReply> parse_model_json(std::string_view text);
// The inside of a ``` fenced block (its first line dropped), else the trimmed text.
std::string_view strip_markdown_fence(std::string_view text);
// The text with fences removed, empty when it still looks like a JSON object,
// at most 1200 characters.
std::string sanitize_plain_reply(std::string_view text);

// The reply step of a model call: the record, or the cleaned plain text with the
// emotion of the stats; then the user's disclosed emotion and mood-support
// intent (unless the message asks for a dance or a song). The reply and the
// memory are cut to kMaxReplyChars on a character boundary. Fails with
// "invalid JSON from model" when nothing readable is left.
base::Result<AiOutput> model_reply_output(std::string_view reply_text, const models::VoxaProfile& profile,
                                          std::string_view user_message,
                                          const std::optional<std::string>& emotional_signal,
                                          const std::optional<std::string>& mood_support_intent);

}  // namespace ai
