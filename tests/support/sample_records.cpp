/*
 * Fills one profile with fixed, mutually distinct values so that each field has something to carry
 * through a round trip.
 */
#include "support/sample_records.hpp"

namespace testing_support {

models::VoxaProfile sample_profile() {
  models::VoxaProfile p;
  p.created_at = "2026-01-01T00:00:00+00:00";
  p.days_alive = 3;
  p.bond_level = 42;
  p.level = 2;
  p.level_xp = 17;
  p.level_xp_required = 148;
  p.conversation_count = 9;
  p.active_days = 2;
  // This time has a fractional second, unlike the other times.
  p.last_seen_at = "2026-01-03T10:00:00.5+00:00";
  p.milestone_data = {"alive_1d", "celebrated_alive_7d"};
  p.mood = "happy";
  p.hunger = 70;
  p.energy = 60;
  p.growth_stage = "newborn";
  p.last_nudge_at = "2026-01-03T09:00:00+00:00";
  p.activity_state = "feeding";
  p.activity_until = "2026-01-03T10:01:00+00:00";
  // Both cooldowns are left empty beside the filled fields, so empty texts are carried too.
  p.feed_cooldown_until = "";
  p.rest_cooldown_until = "";
  // Set to true so that a reader which leaves the flag at false shows up.
  p.wake_pending = true;
  p.last_hunger_at = "a";
  p.last_energy_at = "b";
  p.active_session_started_at = "c";
  p.last_level_decay_at = "d";
  p.last_wellness_nudge_at = "e";
  return p;
}

}  // namespace testing_support
