#pragma once

#include <cstdint>
#include <string_view>

#include "companion/lines.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"

namespace companion {

// What the companion says to a chat message while it is feeding, resting or in forced
// sleep: why it cannot talk and roughly how long it needs. The activity is compared
// exactly; anything but "feeding" and "resting" gets the forced-sleep line.
LineVariant busy_state_line(const models::AppConfig& config, std::string_view activity_state,
                            uint32_t remaining_seconds);

// What the companion says to a chat message while its food reserve is nearly empty.
LineVariant hungry_state_line(const models::AppConfig& config, uint32_t hunger);

// Whole seconds until the profile's activity ends: 0 when the end is blank, unreadable
// or past. An end further ahead than the running activity's nominal length (a clock
// that jumped back) counts as that length.
uint32_t busy_remaining_seconds(const models::VoxaProfile& profile, const models::Clock& clock);

}  // namespace companion
