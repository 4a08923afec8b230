#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/clock.hpp"
#include "models/profile.hpp"

namespace companion {

// Lengths of the activities and cooldowns, in seconds.
inline constexpr int64_t kFeedingSeconds = 60;
inline constexpr int64_t kRestingSeconds = 140;
inline constexpr int64_t kForcedSleepSeconds = 200;
inline constexpr int64_t kFeedCooldownSeconds = 140;
inline constexpr int64_t kRestCooldownSeconds = 260;
inline constexpr int64_t kPlayWindowSeconds = 3600;

// Reads an RFC 3339 instant (any offset); nothing when the text does not parse.
std::optional<models::Instant> parse_instant(std::string_view text);
// The stored form of an instant: UTC, "+00:00", fraction only when non-zero.
std::string format_instant(models::Instant at);
// `at` moved by whole seconds.
models::Instant plus_seconds(models::Instant at, int64_t seconds);
// Whole seconds from `from` to `to`, fraction dropped toward zero (negative when
// `to` lies before `from`).
int64_t whole_seconds_between(models::Instant from, models::Instant to);
// Days since 1970-01-01 of the UTC calendar date of an instant.
int64_t utc_day_number(models::Instant at);

// Nominal length of a named activity ("feeding", "resting", "forced_sleep"), or
// nothing for any other text.
std::optional<int64_t> activity_length_seconds(std::string_view activity_state);

// An instant stored more than `max_ahead_seconds` after `now` (a clock that jumped
// back, a crafted backup) is taken as now + max_ahead_seconds. Returns the text to
// keep: the original when it is in bounds or does not parse, else the bounded instant.
std::string bound_future_instant(const std::string& instant, models::Instant now, int64_t max_ahead_seconds);

// Bounds the activity end (by the running activity's length) and both cooldown ends
// of the profile in place.
void bound_profile_instants(models::VoxaProfile& profile, models::Instant now);

// Whole seconds from `now` to the instant, fraction dropped; 0 when the text is blank,
// does not parse, or lies less than one second ahead.
int64_t seconds_until(std::string_view instant, models::Instant now);

}  // namespace companion
