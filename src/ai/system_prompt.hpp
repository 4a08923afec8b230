#pragma once

// The companion's system prompt: persona, rules and everything the model is
// told about the user, the companion and the moment. One English template;
// the slots that depend on the language follow the preferences' language.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/attachment.hpp"
#include "models/records.hpp"

namespace ai {

struct PromptContext {
  const models::AppConfig& preferences;  // language override already applied
  const models::VoxaProfile& profile;
  std::string_view message;
  const std::vector<models::ChatAttachmentInput>& attachments;
  const std::vector<models::ChatMessage>& history;  // oldest first, ends with this message
  const std::vector<std::string>& memories;
  // What the detectors found in the message, when anything.
  std::optional<std::string> emotional_signal;
  std::optional<std::string> mood_support_intent;
  int local_hour = 0;    // 0-23
  int local_minute = 0;  // 0-59
};

std::string build_system_prompt(const PromptContext& context);

// The time slots, by language and local hour.
std::string_view part_of_day(int hour, bool english);
std::string_view later_word(int hour, bool english);
std::string time_personalization_rule(int hour, int minute, bool english);

}  // namespace ai
