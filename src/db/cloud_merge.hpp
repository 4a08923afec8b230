#pragma once

// Adopting progress that the cloud service keeps for the companion.

#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"

namespace db {

// Each value that is given replaces the local one after its clamp; an absent
// value leaves the local one alone.
struct CloudProgressInput {
  std::optional<uint32_t> level;               // at least 1
  std::optional<uint32_t> level_xp;            // at most 2,000,000,000
  std::optional<uint32_t> bond_level;          // at most 100
  std::optional<uint32_t> conversation_count;  // at most 2,000,000,000
  std::optional<uint32_t> active_days;         // at least 1
  std::optional<uint32_t> hunger;              // at most 100
  std::optional<uint32_t> energy;              // at most 100
  std::optional<std::string> mood;             // a profile mood id; anything else is ignored
};

// Growth stage of a companion `days_alive` days old.
std::string growth_stage_for_days(uint32_t days_alive);

// Loads the profile (without the time-based refresh), adopts the given values,
// recomputes age and stage, restarts the decay clocks at now, rebalances level
// and experience, and stores it in one statement. Returns the stored profile.
// The caller holds the database lock.
base::Result<models::VoxaProfile> merge_cloud_profile_progress(Connection& conn, const models::Clock& clock,
                                                               const CloudProgressInput& input);

}  // namespace db
