#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "companion/pet_outcome.hpp"
#include "db/connection.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"

namespace companion {

// What a pet action did: the profile as stored at the end, the outcome and the
// seconds the lines quote (time left on an activity, cooldown or play window,
// or the activity's length).
struct PetActionOutcome {
  models::VoxaProfile profile;
  PetOutcome outcome = PetOutcome::noop;
  uint32_t seconds = 0;

  std::string_view code() const { return outcome_code(outcome); }
  bool refused() const { return is_refusal(outcome); }
};

// Applies "feed", "rest" or "play" (compared exactly) to the refreshed profile under
// the cooldowns, thresholds and the hourly play limit. Any other text stores the
// refreshed profile and answers "noop". Refusals are ordinary outcomes.
// The caller holds the database lock.
base::Result<PetActionOutcome> apply_pet_action(db::Connection& conn, const models::Clock& clock,
                                                std::string_view action);

// Inserts or replaces the counting window of a limited action.
base::Status write_action_window_state(db::Connection& conn, std::string_view action, models::Instant start,
                                       uint32_t count);

}  // namespace companion
