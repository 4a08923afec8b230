/*
 * Loads and saves the single companion profile row and keeps its level fields consistent.
 * load_profile reads row 1 in the record's column order, caps bond, lifts level 0 to 1 and then
 * calls sync_level_fields, so surplus experience already stored rolls into levels. persist_profile
 * writes everything back except created_at. apply_level_xp_delta moves experience in both
 * directions across level boundaries, using the same per-level requirement as the sync. The two
 * mood functions are pure: one picks a mood from activity and counters, the other checks a word
 * against kProfileMoodIds.
 */
#include "db/profile.hpp"

#include <algorithm>
#include <limits>

#include "db/columns.hpp"
#include "models/level.hpp"
#include "text/text.hpp"

namespace db {

namespace {

// Upper bound for the level and the stored experience; both loops stop here, so ++level cannot
// wrap.
constexpr uint32_t kU32Max = std::numeric_limits<uint32_t>::max();

// The requirement as a 64-bit value, the type the loops compare and subtract in.
uint64_t need64(uint32_t level) {
  return models::level_xp_required(level);
}

}  // namespace

base::Result<models::VoxaProfile> load_profile(Connection& conn) {
  static const std::string kSelect = "SELECT " + column_list<models::VoxaProfile>() + " FROM voxa_profile WHERE id = 1";
  auto stmt = TRY(conn.cached(kSelect));
  TRY(step_to_row(stmt));

  models::VoxaProfile p;
  TRY(std::move(RowReader(stmt).record(p)).status());

  p.bond_level = std::min<uint32_t>(p.bond_level, 100);
  if (p.level == 0) p.level = 1;
  sync_level_fields(p);
  return p;
}

// Every stored field but the birth time, which only the store's seed sets.
base::Status persist_profile(Connection& conn, const models::VoxaProfile& p) {
  static const std::string kUpdate =
      "UPDATE voxa_profile SET " + assignment_list<models::VoxaProfile>({"created_at"}) + " WHERE id = 1";
  auto stmt = TRY(conn.cached(kUpdate));
  TRY(bind_fields(stmt, p, {"created_at"}));
  return stmt.run();
}

void sync_level_fields(models::VoxaProfile& p) {
  uint32_t level = p.level == 0 ? 1 : p.level;
  uint64_t xp = p.level_xp;
  // Say level 3 needs 100 and level 4 needs 200: xp 250 becomes level 4 with 150 left.
  while (level < kU32Max && xp >= need64(level)) {
    xp -= need64(level);
    ++level;
  }
  p.level = level;
  // Below the requirement by now unless the level reached kU32Max; the min only matters then.
  p.level_xp = static_cast<uint32_t>(std::min<uint64_t>(xp, kU32Max));
  p.level_xp_required = models::level_xp_required(level);
}

void apply_level_xp_delta(models::VoxaProfile& p, int64_t delta) {
  uint32_t level = p.level == 0 ? 1 : p.level;
  int64_t xp = 0;
  // Saturate rather than overflow on absurd deltas.
  if (__builtin_add_overflow(static_cast<int64_t>(p.level_xp), delta, &xp)) {
    xp = delta < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  // A negative total borrows the previous level's full requirement: level 3 with 20 xp and delta
  // -50 gives -30, then level 2 with -30 plus level 2's need.
  while (level > 1 && xp < 0) {
    --level;
    xp += static_cast<int64_t>(need64(level));
  }
  // A loss deeper than level 1 allows is dropped, leaving level 1 with 0.
  if (xp < 0) xp = 0;
  // xp is non-negative here, so the unsigned cast keeps its value; gains then roll upward as in
  // sync_level_fields.
  while (level < kU32Max && static_cast<uint64_t>(xp) >= need64(level)) {
    xp -= static_cast<int64_t>(need64(level));
    ++level;
  }
  p.level = level;
  p.level_xp = static_cast<uint32_t>(std::min<int64_t>(xp, kU32Max));
  p.level_xp_required = models::level_xp_required(level);
}

// The first matching rule wins, so activity overrides the counters, hunger is tested before energy
// and energy before bond: hunger 10 with energy 5 gives "sad", not "sleepy".
std::string derive_profile_mood(const models::VoxaProfile& p) {
  const std::string& a = p.activity_state;
  if (a == "forced_sleep" || a == "resting") return "sleepy";
  if (a == "feeding") return "happy";
  if (p.hunger < 3) return "angry";
  if (p.hunger < 6 && p.energy < 15) return "angry";
  if (p.hunger < 6) return "worried";
  if (p.hunger < 15) return "sad";
  if (p.energy < 13) return "sleepy";
  if (p.energy < 29) return "calm";
  if (p.bond_level > 84) return "playful";
  if (p.bond_level > 69) return "happy";
  if (p.bond_level >= 45) return "curious";
  return "idle";
}

std::optional<std::string> normalize_profile_mood(std::string_view word) {
  // "  Happy " gives "happy"; a word not among the 14 gives nullopt.
  std::string key = text::trim_lower(word);
  for (auto id : kProfileMoodIds) {
    if (key == id) return key;
  }
  return std::nullopt;
}

}  // namespace db
