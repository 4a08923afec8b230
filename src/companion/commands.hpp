#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "companion/adjustments.hpp"
#include "db/connection.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"

// Store work of the companion-life commands. Each runs on a connection whose lock the
// caller holds (the shell wraps it in one BEGIN IMMEDIATE transaction) and answers the
// command's result or the error text the user interface receives.
namespace companion {

// `perform_pet_action`: the action is trimmed and lower-cased and must be "feed",
// "rest" or "play" ("invalid action" otherwise, before anything is read). A language
// override picks the language of the line for this call only. The line is stored as
// an assistant message.
base::Result<models::PetActionPayload> perform_pet_action(db::Connection& conn, const models::Clock& clock,
                                                          std::string_view action,
                                                          const std::optional<std::string>& language_override);

// `apply_challenge_outcome`: absent gains count as 0.
base::Result<models::VoxaProfile> apply_challenge_outcome(db::Connection& conn, const models::Clock& clock,
                                                          bool success, std::optional<uint32_t> energy_gain,
                                                          std::optional<uint32_t> xp_gain,
                                                          std::optional<uint32_t> bond_gain);

// `apply_companion_reaction_penalty` is companion::apply_companion_reaction_penalty
// of adjustments.hpp, taken as it is.

// `update_mute_mode`.
base::Result<models::AppConfig> update_mute_mode(db::Connection& conn, const models::Clock& clock, bool muted);

}  // namespace companion
