/*
 * Brings the companion's stored profile up to the present. refreshed_profile loads the profile,
 * bounds its future instants, and counts a new UTC day. It restarts the active session after at
 * least 20 minutes away. If an activity's end has passed, end_activity finishes it; if no activity
 * is running, idle_decay runs on the three decay clocks, and a companion left with zero energy is
 * put into forced sleep. Afterwards the profile is aged and its mood, growth stage and milestones
 * are set; refresh_profile also stores the result. Decay clocks move forward only by whole steps
 * used, so leftover time carries into the next refresh.
 */
#include "companion/refresh.hpp"

#include <algorithm>
#include <limits>

#include "companion/profile_rules.hpp"
#include "db/profile.hpp"
#include "models/time.hpp"

namespace companion {

namespace {

using companion::format_instant;
using companion::parse_instant;
using companion::plus_seconds;
using companion::whole_seconds_between;

constexpr uint32_t kU32Max = std::numeric_limits<uint32_t>::max();

uint32_t sub_sat(uint32_t value, uint64_t amount) {
  // amount is 64-bit so large multiples cannot wrap; the result floors at 0 (5 minus 8 gives 0).
  return amount >= value ? 0 : static_cast<uint32_t>(value - amount);
}

uint32_t add_cap100(uint32_t value, uint32_t amount) {
  // The sum is taken in 64 bits, then capped: 90 plus 42 gives 100.
  return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(value) + amount, 100));
}

const char* growth_stage_for(uint32_t days_alive) {
  // Inclusive upper bounds: day 0 or 1 is newborn, days 2 to 7 infant, 8 to 30 growing, 31 to 100
  // companion.
  if (days_alive <= 1) return "newborn";
  if (days_alive <= 7) return "infant";
  if (days_alive <= 30) return "growing";
  if (days_alive <= 100) return "companion";
  return "legend";
}

void end_activity(models::VoxaProfile& p, models::Instant end) {
  const std::string& activity = p.activity_state;
  if (activity == "forced_sleep") {
    // Forced sleep raises energy to at least 55 instead of adding to it, and costs 8 experience.
    p.energy = std::max<uint32_t>(p.energy, 55);
    p.hunger = sub_sat(p.hunger, 8);
    db::apply_level_xp_delta(p, -8);
    p.wake_pending = true;
  } else if (activity == "resting") {
    // Tiredness is judged before the energy gain, so bond grows only when rest began with energy
    // below 76.
    const bool was_tired = p.energy < 76;
    p.energy = add_cap100(p.energy, 52);
    p.hunger = sub_sat(p.hunger, 6);
    if (was_tired) p.bond_level = add_cap100(p.bond_level, 1);
    db::apply_level_xp_delta(p, 3);
    p.rest_cooldown_until = format_instant(plus_seconds(end, companion::kRestCooldownSeconds));
  } else if (activity == "feeding") {
    // Likewise, bond grows only when feeding began with hunger below 71.
    const bool was_hungry = p.hunger < 71;
    p.hunger = add_cap100(p.hunger, 42);
    p.energy = add_cap100(p.energy, 20);
    if (was_hungry) p.bond_level = add_cap100(p.bond_level, 1);
    db::apply_level_xp_delta(p, 3);
    p.feed_cooldown_until = format_instant(plus_seconds(end, companion::kFeedCooldownSeconds));
  }
  p.activity_state = "idle";
  p.activity_until.clear();
  // The scheduled end, not now, restarts the decay clocks and cooldowns, so idle_decay later
  // counts only the time after the activity ended.
  const std::string end_text = format_instant(end);
  p.last_hunger_at = end_text;
  p.last_energy_at = end_text;
  p.last_level_decay_at = end_text;
}

// Hunger, energy, absence, experience and bond decay for an idle companion.
void idle_decay(models::VoxaProfile& p, models::Instant now, models::Instant seen, int64_t away) {
  // A blank or unparseable clock falls back to the last-seen instant.
  models::Instant hunger_clock = parse_instant(p.last_hunger_at).value_or(seen);
  models::Instant energy_clock = parse_instant(p.last_energy_at).value_or(seen);
  models::Instant level_clock = parse_instant(p.last_level_decay_at).value_or(seen);
  // A clock lying in the future gives a span of 0, not a negative one.
  auto span_of = [&](models::Instant clock) { return std::max<int64_t>(whole_seconds_between(clock, now), 0); };

  const int64_t hunger_span = span_of(hunger_clock);
  // One hunger point per full 30 minutes, at most 40 per refresh. For a span of 5000 s: k = 2,
  // hunger drops by 2, and the clock moves 3600 s, leaving 1400 s for the next refresh.
  if (hunger_span >= 1800) {
    const int64_t k = std::min<int64_t>(hunger_span / 1800, 40);
    p.hunger = sub_sat(p.hunger, static_cast<uint64_t>(k));
    hunger_clock = plus_seconds(hunger_clock, k * 1800);
  }
  const int64_t energy_span = span_of(energy_clock);
  if (energy_span >= 2400) {
    // One energy point per full 40 minutes, at most 35 per refresh.
    const int64_t k = std::min<int64_t>(energy_span / 2400, 35);
    p.energy = sub_sat(p.energy, static_cast<uint64_t>(k));
    energy_clock = plus_seconds(energy_clock, k * 2400);
  }
  // An extra penalty per full 2 hours away, at most 20, on top of the clock decay. A negative away
  // (last seen in the future) adds nothing.
  if (away >= 7200) {
    const int64_t penalty = std::min<int64_t>(away / 7200, 20);
    p.hunger = sub_sat(p.hunger, static_cast<uint64_t>(penalty));
    p.energy = sub_sat(p.energy, static_cast<uint64_t>(penalty));
  }

  // Read after the decays and the penalty above, so those losses can raise the steps below.
  const uint32_t h = p.hunger;
  const uint32_t e = p.energy;
  const int64_t level_span = span_of(level_clock);
  // Both counts come from the same level clock. For a 7-hour span: r = 3, s = 2.
  const int64_t r = level_span / 7200;
  const int64_t s = level_span / 10800;
  if (r > 0) {
    // The step grows from 1 up to 6. Example: away 90,000 s with h = 10 and e = 20 gives 1 + 1 + 1
    // + 1 = 4, so r × 4 experience is lost.
    int64_t xp_step = 1;
    if (away >= 21600) ++xp_step;
    if (away >= 86400) ++xp_step;
    if (h < 13) ++xp_step;
    if (e < 11) ++xp_step;
    if (h < 7 && e < 7) ++xp_step;
    db::apply_level_xp_delta(p, -(r * xp_step));
    // Nested under r > 0; any span of at least 10,800 s already has r ≥ 1.
    if (s >= 1) {
      int64_t bond_step = 1;
      if (away >= 43200) ++bond_step;
      if (away >= 172800) ++bond_step;
      if (h < 11 || e < 11) ++bond_step;
      if (h < 7 && e < 7) ++bond_step;
      p.bond_level = sub_sat(p.bond_level, static_cast<uint64_t>(s) * static_cast<uint64_t>(bond_step));
    }
  }
  // The clock moves by the larger span used. For 5 hours: r × 7200 = 14,400 and s × 10,800 =
  // 10,800, so it moves 14,400 s and 3,600 s carry over.
  const int64_t moved = std::max(r * 7200, s * 10800);
  if (moved > 0) level_clock = plus_seconds(level_clock, moved);

  p.last_hunger_at = format_instant(hunger_clock);
  p.last_energy_at = format_instant(energy_clock);
  p.last_level_decay_at = format_instant(level_clock);
}

}  // namespace

// In refreshed_profile, derive_profile_mood runs after this call and sets the mood again.
void start_forced_sleep(models::VoxaProfile& profile, models::Instant now) {
  profile.activity_state = "forced_sleep";
  profile.activity_until = format_instant(plus_seconds(now, companion::kForcedSleepSeconds));
  profile.mood = "sleepy";
}

base::Result<models::VoxaProfile> refresh_profile(db::Connection& conn, const models::Clock& clock) {
  // TRY returns the error at once, so a failed refresh stores nothing.
  auto p = TRY(refreshed_profile(conn, clock));
  TRY(persist_profile(conn, p));
  return p;
}

base::Result<models::VoxaProfile> refreshed_profile(db::Connection& conn, const models::Clock& clock) {
  auto loaded = TRY(load_profile(conn));
  models::VoxaProfile p = std::move(loaded);
  const models::Instant now = clock.now();
  const std::string now_text = format_instant(now);

  // A clock that jumped back must not keep the companion busy for hours.
  companion::bound_profile_instants(p, now);

  // A profile never seen counts as seen now: no new day, and away is 0.
  const models::Instant seen = parse_instant(p.last_seen_at).value_or(now);
  // At most one day is added per refresh, however many days passed; the count stops at the 32-bit
  // maximum.
  if (companion::utc_day_number(seen) != companion::utc_day_number(now) && p.active_days < kU32Max) {
    ++p.active_days;
  }
  const int64_t away = whole_seconds_between(seen, now);

  models::Instant session = parse_instant(p.active_session_started_at).value_or(seen);
  // The session also restarts when its stored start lies in the future.
  if (away >= 1200 || session > now) session = now;
  p.active_session_started_at = format_instant(session);

  bool running = false;
  if (p.activity_state != "idle") {
    // An unparseable end counts as now, so the activity ends in this refresh.
    const models::Instant end = parse_instant(p.activity_until).value_or(now);
    if (end > now) {
      running = true;
      // While an activity runs, the decay clocks stay pinned to now, so no time spent in it decays
      // later.
      p.last_hunger_at = now_text;
      p.last_energy_at = now_text;
      p.last_level_decay_at = now_text;
    } else {
      end_activity(p, end);
    }
  }
  if (!running) {
    idle_decay(p, now, seen, away);
    // Zero energy after decay starts forced sleep from now; a later refresh ends it through
    // end_activity.
    if (p.energy == 0) start_forced_sleep(p, now);
  }

  p.days_alive = models::days_since(p.created_at, now);
  p.last_seen_at = now_text;
  p.growth_stage = growth_stage_for(p.days_alive);
  p.mood = db::derive_profile_mood(p);
  for (const uint32_t n : {1u, 7u, 30u, 100u, 365u}) {
    // Thresholds ascend, so the first one not reached ends the loop: 40 days alive adds the 1-, 7-
    // and 30-day marks, each only once.
    if (p.days_alive < n) break;
    std::string mark = "alive_" + std::to_string(n) + "d";
    if (std::find(p.milestone_data.begin(), p.milestone_data.end(), mark) == p.milestone_data.end()) {
      p.milestone_data.push_back(std::move(mark));
    }
  }
  // Runs last, after every experience change above.
  db::sync_level_fields(p);
  return p;
}

}  // namespace companion
