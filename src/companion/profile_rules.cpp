/*
 * Time arithmetic for the stored profile: it parses and formats instants, and adds or subtracts
 * whole seconds through 128-bit intermediates so extreme instants neither wrap nor overflow.
 * bound_profile_instants passes the running activity's length and both cooldown lengths to
 * bound_future_instant. That function parses the stored text, compares it with now plus the limit,
 * and rewrites only instants beyond it. seconds_until turns a stored end into a countdown that
 * never goes below zero.
 */
#include "companion/profile_rules.hpp"

#include <limits>

#include "models/time.hpp"

namespace companion {

std::optional<models::Instant> parse_instant(std::string_view text) {
  return models::parse_rfc3339(text);
}

std::string format_instant(models::Instant at) {
  return models::format_iso(at);
}

models::Instant plus_seconds(models::Instant at, int64_t secs) {
  using Rep = models::Instant::duration::rep;
  using Period = models::Instant::duration::period;
  // Ticks per second of the clock type, then a saturating add so that far-off
  // instants never wrap around.
  constexpr __int128 kTicksPerSecond = static_cast<__int128>(Period::den) / Period::num;
  // With a nanosecond period, for example, kTicksPerSecond is 1,000,000,000, so adding 60 s adds
  // 60,000,000,000 ticks.
  const __int128 sum =
      static_cast<__int128>(at.time_since_epoch().count()) + static_cast<__int128>(secs) * kTicksPerSecond;
  const __int128 lo = std::numeric_limits<Rep>::min();
  const __int128 hi = std::numeric_limits<Rep>::max();
  // The sum is clamped to the clock's own tick range before the cast back, so the cast cannot
  // wrap.
  const __int128 clamped = sum < lo ? lo : (sum > hi ? hi : sum);
  return models::Instant(models::Instant::duration(static_cast<Rep>(clamped)));
}

int64_t whole_seconds_between(models::Instant from, models::Instant to) {
  using Period = models::Instant::duration::period;
  constexpr __int128 kTicksPerSecond = static_cast<__int128>(Period::den) / Period::num;
  // The difference of two extreme instants does not fit the clock's own type.
  const __int128 diff =
      static_cast<__int128>(to.time_since_epoch().count()) - static_cast<__int128>(from.time_since_epoch().count());
  // For example, a difference of -1.5 s gives -1, not -2.
  return static_cast<int64_t>(diff / kTicksPerSecond);  // truncates toward zero
}

int64_t utc_day_number(models::Instant at) {
  // floor, not a cast toward zero, so an instant late on 1969-12-31 gives day -1 rather than 0.
  return std::chrono::floor<std::chrono::days>(at).time_since_epoch().count();
}

std::optional<int64_t> activity_length_seconds(std::string_view activity_state) {
  if (activity_state == "feeding") return kFeedingSeconds;
  if (activity_state == "resting") return kRestingSeconds;
  if (activity_state == "forced_sleep") return kForcedSleepSeconds;
  return std::nullopt;
}

std::string bound_future_instant(const std::string& instant, models::Instant now, int64_t max_ahead_seconds) {
  const auto at = parse_instant(instant);
  // Blank or unparseable text comes back unchanged, so an empty end stays empty.
  if (!at) return instant;
  const auto limit = plus_seconds(now, max_ahead_seconds);
  if (*at > limit) return format_instant(limit);
  return instant;
}

void bound_profile_instants(models::VoxaProfile& p, models::Instant now) {
  // Only the three named activities have a length; for "idle" or any other state, activity_until
  // is left as it is.
  if (const auto length = activity_length_seconds(p.activity_state)) {
    p.activity_until = bound_future_instant(p.activity_until, now, *length);
  }
  p.feed_cooldown_until = bound_future_instant(p.feed_cooldown_until, now, kFeedCooldownSeconds);
  p.rest_cooldown_until = bound_future_instant(p.rest_cooldown_until, now, kRestCooldownSeconds);
}

int64_t seconds_until(std::string_view instant, models::Instant now) {
  const auto at = companion::parse_instant(instant);
  if (!at) return 0;
  const int64_t secs = companion::whole_seconds_between(now, *at);
  // An end 0.4 s ahead, or any end in the past, gives 0.
  return secs < 1 ? 0 : secs;
}

}  // namespace companion
