#pragma once

// The local reply engine: answers one chat message without the hosted model,
// by a fixed ladder of rules. Pure apart from the clock; never fails.

#include <string_view>
#include <vector>

#include "ai/ai_output.hpp"
#include "models/attachment.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"

namespace ai {

AiOutput fallback_reply(const models::AppConfig& config, std::string_view message,
                        const std::vector<models::ChatAttachmentInput>& attachments,
                        const std::vector<models::ChatMessage>& history, const models::VoxaProfile& profile,
                        const models::Clock& clock);

}  // namespace ai
