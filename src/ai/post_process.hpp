#pragma once

// The last step of every conversation reply (model or local engine): stage
// directions out, punctuation spacing tidied, one line; a reply that is empty,
// repeats the companion's previous message, is in the wrong language or sounds
// mechanical is replaced by a locally built one.

#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_output.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"

namespace ai {

AiOutput post_process_ai_output(AiOutput output, const models::AppConfig& config, std::string_view message,
                                const std::vector<models::ChatMessage>& history, const models::VoxaProfile& profile,
                                const models::Clock& clock);

// Drops *segments* (or _segments_) that are short stage directions or speaker tags.
std::string strip_delimited_stage_segments(std::string_view text, char delimiter);
// Lower-cased letters and digits, single blanks between words, trimmed.
std::string normalized_for_similarity(std::string_view text);
// The replacement reply, chosen by the same detectors as the local engine.
std::string anti_monotone_reply(const models::AppConfig& config, std::string_view message,
                                const std::vector<models::ChatMessage>& history, const models::VoxaProfile& profile,
                                const models::Clock& clock);

}  // namespace ai
