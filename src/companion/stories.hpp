#pragma once

#include <string_view>

#include "companion/lines.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"

namespace companion {

enum class StoryPermissionAnswer { accept, decline, none };

// Whether an assistant text is the companion's question asking to tell a feeling story
// (recognised by its fixed phrases, in any letter case).
bool is_story_permission_prompt(std::string_view text);

// Reads the user's answer to that question. Declines are tested first, so an answer
// holding words of both kinds is a decline; substring tests, not word tests.
StoryPermissionAnswer detect_story_permission_answer(std::string_view text);

// The feeling story told after the user said yes: mood, age, conversations, bond and
// energy, varied by the clock, plus a nod to what the user wrote about themself.
LineVariant relationship_story_reply(const models::AppConfig& config, const models::VoxaProfile& profile,
                                     const models::Clock& clock);

// The short acknowledgement when the user declines the story.
LineVariant relationship_story_decline_reply(const models::AppConfig& config);

}  // namespace companion
