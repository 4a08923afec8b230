#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "companion/lines.hpp"
#include "companion/pet_outcome.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"

namespace companion {

// 64-bit FNV-1a of the UTF-8 bytes; the salt of every seeded line choice.
uint64_t fnv1a64(std::string_view bytes);

// Remaining-time wording: "sebentar" / "a moment" for 0, one minute up to 60 s,
// otherwise whole minutes rounded up. English only when language is exactly "en".
std::string format_eta(std::string_view language, uint32_t seconds);

// Picks one variant from the seed, avoiding texts among the six newest entries of
// `recent` (oldest first). Comparison ignores surrounding white space and case.
// An empty table yields an empty "calm" line.
LineVariant pick_non_repeating_variant(const std::vector<LineVariant>& variants, const std::vector<std::string>& recent,
                                       uint64_t seed);

// The seed of a pet action's line: the clock's nanoseconds since 1970 (0 before
// 1970) mixed with the conversation count, age, bond, action and outcome code.
uint64_t pet_action_seed(models::Instant now, const models::VoxaProfile& profile, std::string_view action,
                         PetOutcome outcome);

// Every line the companion may say for an outcome, placeholders filled, in the
// order the choice indexes them. An outcome without a table of its own (noop)
// gives the action's single closing line.
std::vector<LineVariant> pet_action_candidates(const models::AppConfig& config, const models::VoxaProfile& profile,
                                               std::string_view action, PetOutcome outcome, uint32_t seconds);

// The line for an outcome, chosen from its candidates by the seed (salted per
// table) while avoiding the newest assistant texts in `recent` (oldest first).
LineVariant pet_action_line(const models::AppConfig& config, const models::VoxaProfile& profile,
                            std::string_view action, PetOutcome outcome, uint32_t seconds,
                            const std::vector<std::string>& recent, uint64_t seed);

}  // namespace companion
