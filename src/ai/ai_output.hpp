#pragma once

// One chat reply before it is stored, and what a hosted-model call is given.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/attachment.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"

namespace ai {

// Produced by the model client or the local reply engine, cleaned by
// post-processing, stored by the chat command. Never serialised.
struct AiOutput {
  std::string reply;
  std::string emotion;  // an emotion id (post-processing normalises it)
  bool remember = false;
  std::optional<std::string> memory;

  bool operator==(const AiOutput&) const = default;
};

// Everything the chat command hands the model step; the references live for the call.
struct ModelTurn {
  const models::AppConfig& config;  // its language is the one in force for this request
  const models::VoxaProfile& profile;
  std::string_view message;                                     // trimmed
  const std::vector<models::ChatAttachmentInput>& attachments;  // cleaned
  const std::vector<models::ChatMessage>& recent_messages;      // oldest first, ends with the user turn
  const std::vector<std::string>& important_memories;           // most important first
};

}  // namespace ai
