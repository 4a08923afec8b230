/*
 * Decides and applies a pet action against a freshly refreshed profile, then stores that profile
 * once. apply_pet_action refreshes the profile and passes it to decide. decide refuses while an
 * activity or cooldown is running, starts feeding or resting, or hands play to play. Only play
 * reads and writes the per-action counting window in action_rate_limits. The caller gets back the
 * final profile, an outcome code and a seconds figure for the lines.
 */
#include "companion/pet_actions.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "companion/profile_rules.hpp"
#include "companion/refresh.hpp"
#include "db/profile.hpp"
#include "text/text.hpp"

namespace companion {

namespace {

using companion::format_instant;
using companion::plus_seconds;

constexpr uint32_t kU32Max = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kPlaysPerWindow = 2;

// Zero or negative durations become 0 and anything past the uint32 range is capped at kU32Max, so
// the conversion never wraps.
uint32_t clamp_seconds(int64_t seconds) {
  if (seconds <= 0) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(seconds, kU32Max));
}

// Time left until a stored instant such as an activity or cooldown end, clamped so an end already
// passed reads as 0.
uint32_t seconds_left(std::string_view instant, models::Instant now) {
  return clamp_seconds(seconds_until(instant, now));
}

struct Window {
  std::string started_at;
  uint32_t count = 0;
};

// A missing row returns the default window (empty start, count 0). A column of the wrong type, or
// a count outside 0..kU32Max, is a store error rather than being coerced.
base::Result<Window> read_window(db::Connection& conn, std::string_view action) {
  auto stmt = TRY(conn.cached("SELECT window_started_at, window_count FROM action_rate_limits WHERE action = ?1"));
  TRY(stmt.bind(1, action));
  auto row = TRY(stmt.step());
  Window window;
  if (!row) return window;
  if (stmt.column_type(0) != SQLITE_TEXT) {
    return base::fail(base::ErrorKind::store,
                      fmt::format("Invalid column type at index: 0, name: {}", stmt.column_name(0)));
  }
  if (stmt.column_type(1) != SQLITE_INTEGER) {
    return base::fail(base::ErrorKind::store,
                      fmt::format("Invalid column type at index: 1, name: {}", stmt.column_name(1)));
  }
  const int64_t count = stmt.int64(1);
  if (count < 0 || count > static_cast<int64_t>(kU32Max)) {
    return base::fail(base::ErrorKind::store, fmt::format("Integer {} out of range at index 1", count));
  }
  window.started_at = stmt.text(0);
  window.count = static_cast<uint32_t>(count);
  return window;
}

// Sets the seen, hunger and energy clocks to now. The level-decay clock moves only when
// level_clock is true; in this file only play's forced-sleep refusal passes false.
void stamp_clocks(models::VoxaProfile& p, const std::string& now_text, bool level_clock) {
  p.last_seen_at = now_text;
  p.last_hunger_at = now_text;
  p.last_energy_at = now_text;
  if (level_clock) p.last_level_decay_at = now_text;
}

PetActionOutcome outcome(models::VoxaProfile p, PetOutcome code, uint32_t seconds) {
  return PetActionOutcome{std::move(p), code, seconds};
}

base::Result<PetActionOutcome> play(db::Connection& conn, models::VoxaProfile p, models::Instant now) {
  auto read = TRY(read_window(conn, "play"));
  Window window = std::move(read);

  // A start that does not parse, or an hour or more old, opens a new window. A start
  // in the future (a clock that jumped back, a crafted backup) is taken as now, so
  // the plays counted in it block play for at most one window, never longer.
  models::Instant start = now;
  uint32_t count = 0;
  if (auto parsed = companion::parse_instant(text::trim(window.started_at));
      parsed && companion::whole_seconds_between(*parsed, now) <= companion::kPlayWindowSeconds - 1) {
    start = std::min(*parsed, now);
    count = window.count;
  }
  // The window is written once, as this play leaves it.
  if (count >= kPlaysPerWindow) {
    TRY(write_action_window_state(conn, "play", start, count));
    const int64_t left = companion::whole_seconds_between(now, plus_seconds(start, companion::kPlayWindowSeconds));
    return PetActionOutcome{std::move(p), PetOutcome::reject_play_limit, clamp_seconds(left)};
  }

  const std::string now_text = format_instant(now);
  // Too tired to play: the play is not counted and forced sleep begins. The seconds quoted are
  // what start_forced_sleep leaves in activity_until.
  if (p.energy < 7) {
    TRY(write_action_window_state(conn, "play", start, count));
    start_forced_sleep(p, now);
    stamp_clocks(p, now_text, /*level_clock=*/false);
    p.mood = db::derive_profile_mood(p);
    const uint32_t left = seconds_left(p.activity_until, now);
    return outcome(std::move(p), PetOutcome::reject_forced_sleep, left);
  }

  // Energy is at least 7 here, so the subtraction cannot underflow. Hunger drops by 7, floored at
  // 0, and bond rises by 1, capped at 100. Energy of exactly 7 reaches 0, so forced sleep begins
  // even though the play itself succeeds.
  p.energy -= 7;
  p.hunger = p.hunger > 7 ? p.hunger - 7 : 0;
  p.bond_level = std::min<uint32_t>(p.bond_level + 1, 100);
  db::apply_level_xp_delta(p, 1);
  if (p.energy == 0) start_forced_sleep(p, now);
  stamp_clocks(p, now_text, /*level_clock=*/true);
  // Level fields are synced after the xp change, and the mood is derived last, from the final
  // stats and activity.
  db::sync_level_fields(p);
  p.mood = db::derive_profile_mood(p);
  // Only a successful play adds to the window count.
  TRY(write_action_window_state(conn, "play", start, count + 1));
  return outcome(std::move(p), PetOutcome::play_ok, 0);
}

}  // namespace

// Upsert keyed by action. The start is stored as format_instant text, which read_window and play
// read back through parse_instant.
base::Status write_action_window_state(db::Connection& conn, std::string_view action, models::Instant start,
                                       uint32_t count) {
  return conn.execute_cached(
      "INSERT INTO action_rate_limits (action, window_started_at, window_count) VALUES (?1, ?2, ?3) "
      "ON CONFLICT(action) DO UPDATE SET window_started_at = excluded.window_started_at, "
      "window_count = excluded.window_count",
      action, format_instant(start), count);
}

namespace {

// The action's outcome on the refreshed profile; the caller stores the profile.
base::Result<PetActionOutcome> decide(db::Connection& conn, models::VoxaProfile p, models::Instant now,
                                      std::string_view action) {
  // A running activity refuses every action, unknown ones included, before the action text is
  // compared at all.
  if (p.activity_state == "feeding" || p.activity_state == "resting") {
    const uint32_t left = seconds_left(p.activity_until, now);
    return PetActionOutcome{std::move(p), PetOutcome::reject_busy, left};
  }
  if (p.activity_state == "forced_sleep") {
    const uint32_t left = seconds_left(p.activity_until, now);
    return PetActionOutcome{std::move(p), PetOutcome::reject_forced_sleep, left};
  }

  const std::string now_text = format_instant(now);
  // The feed cooldown is checked before fullness. A refusal needs both energy >= 96 and hunger >=
  // 82, so energy 100 with hunger 50 still starts feeding.
  if (action == "feed") {
    if (const uint32_t left = seconds_left(p.feed_cooldown_until, now); left > 0) {
      return PetActionOutcome{std::move(p), PetOutcome::reject_feed_cooldown, left};
    }
    if (p.energy >= 96 && p.hunger >= 82) return PetActionOutcome{std::move(p), PetOutcome::reject_not_hungry, 0};
    // Feeding only starts here; activity_until marks its end, and the seconds quoted are the full
    // feeding length.
    p.activity_state = "feeding";
    p.activity_until = format_instant(plus_seconds(now, companion::kFeedingSeconds));
    stamp_clocks(p, now_text, /*level_clock=*/true);
    p.mood = "happy";
    return outcome(std::move(p), PetOutcome::started_feed, companion::kFeedingSeconds);
  }
  if (action == "rest") {
    if (const uint32_t left = seconds_left(p.rest_cooldown_until, now); left > 0) {
      return PetActionOutcome{std::move(p), PetOutcome::reject_rest_cooldown, left};
    }
    // Rest is refused at energy 94 or more, whatever the hunger.
    if (p.energy >= 94) return PetActionOutcome{std::move(p), PetOutcome::reject_too_energetic, 0};
    p.activity_state = "resting";
    p.activity_until = format_instant(plus_seconds(now, companion::kRestingSeconds));
    stamp_clocks(p, now_text, /*level_clock=*/true);
    p.mood = "sleepy";
    return outcome(std::move(p), PetOutcome::started_rest, companion::kRestingSeconds);
  }
  if (action == "play") return play(conn, std::move(p), now);
  // Any other text leaves the refreshed profile unchanged; apply_pet_action still stores it.
  return outcome(std::move(p), PetOutcome::noop, 0);
}

}  // namespace

base::Result<PetActionOutcome> apply_pet_action(db::Connection& conn, const models::Clock& clock,
                                                std::string_view action) {
  // The action is judged on the refreshed profile, not the stored one. For play, decide may write
  // the counting window before persist_profile runs.
  auto refreshed = TRY(refreshed_profile(conn, clock));
  auto done = TRY(decide(conn, std::move(refreshed), clock.now(), action));
  // One write of the profile, refreshed and changed by the action alike.
  TRY(persist_profile(conn, done.profile));
  return done;
}

}  // namespace companion
