/*
 * Adopts progress values kept by the cloud service into the stored companion profile.
 * merge_cloud_profile_progress loads the profile and overwrites each supplied field after clamping
 * it. It then recomputes age and growth stage from created_at, restarts the decay timestamps at
 * the clock's now, rebalances level fields and persists the result. growth_stage_for_days maps an
 * age in days to the stage stored on the profile.
 */
#include "db/cloud_merge.hpp"

#include <algorithm>

#include "db/profile.hpp"
#include "models/time.hpp"
#include "text/text.hpp"

namespace db {

namespace {

// Upper clamp for the two open-ended counters, level_xp and conversation_count; a cloud value of
// 3,000,000,000 is stored as 2,000,000,000.
constexpr uint32_t kMaxCounter = 2'000'000'000;

}  // namespace

// Each threshold is inclusive: 0 or 1 day is newborn, 7 is infant, 8 is growing, 100 is companion
// and 101 is legend.
std::string growth_stage_for_days(uint32_t days_alive) {
  if (days_alive <= 1) return "newborn";
  if (days_alive <= 7) return "infant";
  if (days_alive <= 30) return "growing";
  if (days_alive <= 100) return "companion";
  return "legend";
}

base::Result<models::VoxaProfile> merge_cloud_profile_progress(Connection& conn, const models::Clock& clock,
                                                               const CloudProgressInput& input) {
  auto loaded = load_profile(conn);
  // A failed load is returned unchanged, before the clock is read or anything is written.
  if (!loaded) return loaded;
  models::VoxaProfile profile = std::move(*loaded);

  const models::Instant now_at = clock.now();
  const std::string now = models::format_iso(now_at);

  if (input.level) profile.level = std::max<uint32_t>(*input.level, 1);
  if (input.level_xp) profile.level_xp = std::min(*input.level_xp, kMaxCounter);
  if (input.bond_level) profile.bond_level = std::min<uint32_t>(*input.bond_level, 100);
  if (input.conversation_count) profile.conversation_count = std::min(*input.conversation_count, kMaxCounter);
  if (input.active_days) profile.active_days = std::max<uint32_t>(*input.active_days, 1);
  if (input.hunger) profile.hunger = std::min<uint32_t>(*input.hunger, 100);
  if (input.energy) profile.energy = std::min<uint32_t>(*input.energy, 100);
  if (input.mood) {
    // A mood that normalize_profile_mood rejects leaves the stored mood as it was.
    if (auto mood = normalize_profile_mood(*input.mood)) profile.mood = std::move(*mood);
  }

  // No milestone is added here even when the age crosses one; the next
  // refresh adds what is missing.
  profile.days_alive = std::max<uint32_t>(models::days_since(profile.created_at, now_at), 1);
  profile.growth_stage = growth_stage_for_days(profile.days_alive);

  // The time before the merge is not charged: the decay clocks start again now.
  profile.last_seen_at = now;
  profile.last_hunger_at = now;
  profile.last_energy_at = now;
  profile.last_level_decay_at = now;
  // A running session keeps its start; only a blank start is set to now.
  if (text::is_blank(profile.active_session_started_at)) profile.active_session_started_at = now;

  // Runs after the cloud level and experience are adopted, so the merged values are what gets
  // rebalanced and persisted.
  sync_level_fields(profile);
  TRY(persist_profile(conn, profile));
  return profile;
}

}  // namespace db
