#pragma once

#include "db/connection.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"

namespace companion {

// Brings the stored profile up to the present: ends activities whose time is up,
// decays hunger, energy, experience and bond, punishes long absences, counts
// active days, ages the companion and sets its mood. Always stores the result.
// The caller holds the database lock.
base::Result<models::VoxaProfile> refresh_profile(db::Connection& conn, const models::Clock& clock);

// The same refresh without storing it, for a caller that changes the profile
// further and stores it once (the caller must store it).
base::Result<models::VoxaProfile> refreshed_profile(db::Connection& conn, const models::Clock& clock);

// Puts the companion into forced sleep for 200 s from `now` (mood "sleepy").
// Neither touches the decay clocks nor stores the profile.
void start_forced_sleep(models::VoxaProfile& profile, models::Instant now);

}  // namespace companion
