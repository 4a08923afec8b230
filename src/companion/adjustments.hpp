#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"

// Small profile changes at particular moments. Each refreshes the profile first and
// returns the profile as last stored. The caller holds the database lock.
namespace companion {

// Credit for one conversation turn, given the emotion stored with the reply. Only an
// idle companion is credited; otherwise the refreshed profile comes back unchanged.
base::Result<models::VoxaProfile> register_interaction(db::Connection& conn, const models::Clock& clock,
                                                       const std::optional<std::string>& emotion);

// The companion spoke up on its own: stamps last_nudge_at and sets the mood (taken as
// given) when idle. Always stores the refreshed profile.
base::Result<models::VoxaProfile> mark_nudge_and_mood(db::Connection& conn, const models::Clock& clock,
                                                      std::string_view mood);
// The same, also stamping last_wellness_nudge_at.
base::Result<models::VoxaProfile> mark_wellness_nudge_and_mood(db::Connection& conn, const models::Clock& clock,
                                                               std::string_view mood);
// The same as mark_nudge_and_mood; when idle, also records a one-off mark (trimmed,
// 1 to 80 bytes) in milestone_data unless it is already there.
base::Result<models::VoxaProfile> mark_nudge_and_mood_with_flag(db::Connection& conn, const models::Clock& clock,
                                                                std::string_view mood,
                                                                const std::optional<std::string>& flag);

// Clears the "forced sleep just ended" flag and re-derives the mood; stores only
// when the flag was set.
base::Result<models::VoxaProfile> consume_wake_pending(db::Connection& conn, const models::Clock& clock);

// Starts forced sleep now when idle (energy and hunger unchanged).
base::Result<models::VoxaProfile> force_forced_sleep_now(db::Connection& conn, const models::Clock& clock);

// Result of a chat challenge. Success adds up to 40 energy, 180 experience and 20 bond;
// failure costs 1 energy. Applies whatever the companion is doing.
base::Result<models::VoxaProfile> apply_challenge_outcome(db::Connection& conn, const models::Clock& clock,
                                                          bool success, uint32_t energy_gain, uint32_t xp_gain,
                                                          uint32_t bond_gain);

// Bond change (clamped to -12..8) and an optional mood ("idle", "calm", "sad", "angry",
// "happy", "worried" or "playful" after trimming and lower-casing; others are ignored).
base::Result<models::VoxaProfile> apply_companion_reaction_penalty(db::Connection& conn, const models::Clock& clock,
                                                                   int32_t bond_delta,
                                                                   const std::optional<std::string>& mood_override);

}  // namespace companion
