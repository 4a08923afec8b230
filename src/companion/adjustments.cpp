/*
 * Applies small changes to the companion profile at set moments. Each public function runs
 * refresh_profile first, edits the refreshed copy in memory, then writes it back through store,
 * which returns the profile as persisted. A refresh error is returned at once and nothing is
 * written. register_interaction, the nudge marks and force_forced_sleep_now change only an idle
 * profile. apply_challenge_outcome and apply_companion_reaction_penalty change it whatever the
 * activity. Most paths restart the decay clocks and call sync_level_fields after bond or
 * experience move.
 */
#include "companion/adjustments.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "companion/profile_rules.hpp"
#include "companion/refresh.hpp"
#include "db/profile.hpp"
#include "text/text.hpp"

namespace companion {

namespace {

// Emotions that count as positive in register_interaction; each adds one bond and one extra
// experience point.
constexpr std::array<std::string_view, 4> kPositiveEmotions = {"playful", "focused", "happy", "proud"};
// The only moods apply_companion_reaction_penalty accepts as an override, compared after trimming
// and lower-casing; any other override leaves the mood unchanged.
constexpr std::array<std::string_view, 7> kPenaltyMoods = {"idle",  "calm",    "sad",    "angry",
                                                           "happy", "worried", "playful"};
// Limit on a trimmed milestone mark, counted in bytes rather than characters.
constexpr size_t kMaxFlagBytes = 80;

bool is_idle(const models::VoxaProfile& p) {
  return p.activity_state == "idle";
}

// An absent emotion is never positive, and the match is exact and case-sensitive, so "Happy" does
// not count.
bool is_positive(const std::optional<std::string>& emotion) {
  return emotion && std::find(kPositiveEmotions.begin(), kPositiveEmotions.end(), *emotion) != kPositiveEmotions.end();
}

// Decrements without wrapping: 0 stays 0.
uint32_t dec(uint32_t v) {
  return v > 0 ? v - 1 : 0;
}

uint32_t bond_plus(uint32_t bond, int64_t change) {
  // Caps bond at 100 before adding so the sum stays small, then clamps into 0..100 in 64-bit
  // arithmetic. Example: bond 99 with change +3 gives 102, which becomes 100; bond 1 with change
  // -2 gives -1, which becomes 0.
  return static_cast<uint32_t>(std::clamp<int64_t>(std::min<uint32_t>(bond, 100) + change, 0, 100));
}

// The decay clocks restart from this moment.
void stamp_decay_clocks(models::VoxaProfile& p, const std::string& now_text) {
  p.last_seen_at = now_text;
  p.last_hunger_at = now_text;
  p.last_energy_at = now_text;
  p.last_level_decay_at = now_text;
}

// Persists the profile and hands back the same value, so callers return exactly what was written;
// a persist error is returned instead.
base::Result<models::VoxaProfile> store(db::Connection& conn, models::VoxaProfile p) {
  TRY(persist_profile(conn, p));
  return p;
}

// Shared body of the three nudge marks.
base::Result<models::VoxaProfile> mark_nudge(db::Connection& conn, const models::Clock& clock, std::string_view mood,
                                             bool wellness, const std::optional<std::string>* flag) {
  auto refreshed = refresh_profile(conn, clock);
  if (!refreshed) return refreshed;
  models::VoxaProfile p = std::move(*refreshed);
  // A non-idle profile skips the marks and the mood but is still stored below.
  if (is_idle(p)) {
    const std::string now_text = companion::format_instant(clock.now());
    p.last_nudge_at = now_text;
    if (wellness) p.last_wellness_nudge_at = now_text;
    p.mood = std::string(mood);
    // A null pointer (the two plain nudge variants) or an empty optional records nothing.
    if (flag && flag->has_value()) {
      const std::string_view mark = text::trim(**flag);
      // The mark is added only when it is nonblank, at most 80 bytes, valid UTF-8 and not already
      // present, so repeated nudges with the same flag keep a single entry.
      if (!mark.empty() && mark.size() <= kMaxFlagBytes && text::is_valid_utf8(mark) &&
          std::find(p.milestone_data.begin(), p.milestone_data.end(), mark) == p.milestone_data.end()) {
        p.milestone_data.emplace_back(mark);
      }
    }
  }
  return store(conn, std::move(p));
}

}  // namespace

base::Result<models::VoxaProfile> register_interaction(db::Connection& conn, const models::Clock& clock,
                                                       const std::optional<std::string>& emotion) {
  auto refreshed = refresh_profile(conn, clock);
  if (!refreshed) return refreshed;
  models::VoxaProfile p = std::move(*refreshed);
  // A busy companion gets no credit, and the refreshed profile is returned without being stored.
  if (!is_idle(p)) return p;

  // Saturates at the uint32 maximum instead of wrapping to 0.
  if (p.conversation_count < std::numeric_limits<uint32_t>::max()) ++p.conversation_count;
  int64_t bond_change = 0;
  if (p.conversation_count % 20 == 0) ++bond_change;
  // This test uses hunger and energy before this turn's cost. Example: conversation 20, hunger 30,
  // energy 50, emotion "happy" gives +1 (20th turn), +1 (fed and rested), +1 (positive) = +3 bond.
  if (p.hunger >= 26 && p.energy >= 25) ++bond_change;
  const bool positive = is_positive(emotion);
  if (positive) {
    ++bond_change;
  } else if (emotion == "worried" || emotion == "sad") {
    --bond_change;
  } else if (emotion == "angry") {
    bond_change -= 2;
  }
  p.bond_level = bond_plus(p.bond_level, bond_change);

  // Each turn costs one hunger and one energy, and the experience test below sees the lowered
  // values. Example: hunger 26 drops to 25, so xp_gain falls to 1, or 2 when positive.
  p.hunger = dec(p.hunger);
  p.energy = dec(p.energy);
  int64_t xp_gain = 2;
  if (p.hunger < 26 || p.energy < 25) --xp_gain;
  if (positive) ++xp_gain;
  db::apply_level_xp_delta(p, xp_gain);

  const models::Instant now = clock.now();
  // Energy used up by this turn starts forced sleep at the same instant the clocks are stamped
  // with.
  if (p.energy == 0) start_forced_sleep(p, now);

  // The mood is derived from the updated stats first; a recognized emotion other than "idle" then
  // overrides it, and one that normalize_profile_mood rejects leaves the derived mood.
  p.mood = db::derive_profile_mood(p);
  if (emotion) {
    if (auto mood = db::normalize_profile_mood(*emotion); mood && *mood != "idle") p.mood = *mood;
  }
  stamp_decay_clocks(p, companion::format_instant(now));
  db::sync_level_fields(p);
  return store(conn, std::move(p));
}

base::Result<models::VoxaProfile> mark_nudge_and_mood(db::Connection& conn, const models::Clock& clock,
                                                      std::string_view mood) {
  return mark_nudge(conn, clock, mood, /*wellness=*/false, nullptr);
}

base::Result<models::VoxaProfile> mark_wellness_nudge_and_mood(db::Connection& conn, const models::Clock& clock,
                                                               std::string_view mood) {
  return mark_nudge(conn, clock, mood, /*wellness=*/true, nullptr);
}

base::Result<models::VoxaProfile> mark_nudge_and_mood_with_flag(db::Connection& conn, const models::Clock& clock,
                                                                std::string_view mood,
                                                                const std::optional<std::string>& flag) {
  return mark_nudge(conn, clock, mood, /*wellness=*/false, &flag);
}

base::Result<models::VoxaProfile> consume_wake_pending(db::Connection& conn, const models::Clock& clock) {
  auto refreshed = refresh_profile(conn, clock);
  if (!refreshed) return refreshed;
  models::VoxaProfile p = std::move(*refreshed);
  // Without the flag nothing changes and nothing is written.
  if (!p.wake_pending) return p;
  p.wake_pending = false;
  p.mood = db::derive_profile_mood(p);
  return store(conn, std::move(p));
}

base::Result<models::VoxaProfile> force_forced_sleep_now(db::Connection& conn, const models::Clock& clock) {
  auto refreshed = refresh_profile(conn, clock);
  if (!refreshed) return refreshed;
  models::VoxaProfile p = std::move(*refreshed);
  // Only an idle companion is put to sleep; otherwise the profile is returned unstored.
  if (!is_idle(p)) return p;
  const models::Instant now = clock.now();
  start_forced_sleep(p, now);
  stamp_decay_clocks(p, companion::format_instant(now));
  p.mood = db::derive_profile_mood(p);
  return store(conn, std::move(p));
}

base::Result<models::VoxaProfile> apply_challenge_outcome(db::Connection& conn, const models::Clock& clock,
                                                          bool success, uint32_t energy_gain, uint32_t xp_gain,
                                                          uint32_t bond_gain) {
  auto refreshed = refresh_profile(conn, clock);
  if (!refreshed) return refreshed;
  models::VoxaProfile p = std::move(*refreshed);
  const models::Instant now = clock.now();

  if (success) {
    if (energy_gain > 0) {
      // Widens to 64 bits before adding. Example: energy 80 with gain 50 caps the gain at 40,
      // giving 120, which is capped to 100; the mood then becomes "excited" because 100 >= 70.
      p.energy = static_cast<uint32_t>(
          std::min<uint64_t>(static_cast<uint64_t>(p.energy) + std::min<uint32_t>(energy_gain, 40), 100));
    }
    // Gains are capped at 180 experience and 20 bond per outcome; a zero gain skips its call.
    if (xp_gain > 0) db::apply_level_xp_delta(p, std::min<uint32_t>(xp_gain, 180));
    if (bond_gain > 0) p.bond_level = bond_plus(p.bond_level, std::min<uint32_t>(bond_gain, 20));
    p.mood = p.energy >= 70 ? "excited" : "happy";
  } else {
    // Failure costs one energy; at energy 1 this reaches 0 and starts forced sleep below.
    p.energy = dec(p.energy);
    p.mood = "sad";
  }
  if (p.energy == 0) start_forced_sleep(p, now);
  stamp_decay_clocks(p, companion::format_instant(now));
  db::sync_level_fields(p);
  return store(conn, std::move(p));
}

base::Result<models::VoxaProfile> apply_companion_reaction_penalty(db::Connection& conn, const models::Clock& clock,
                                                                   int32_t bond_delta,
                                                                   const std::optional<std::string>& mood_override) {
  auto refreshed = refresh_profile(conn, clock);
  if (!refreshed) return refreshed;
  models::VoxaProfile p = std::move(*refreshed);
  const std::string now_text = companion::format_instant(clock.now());

  // The delta is clamped to -12..8 before bond_plus. Example: -30 removes 12, and the bond never
  // goes below 0.
  if (bond_delta != 0) p.bond_level = bond_plus(p.bond_level, std::clamp<int32_t>(bond_delta, -12, 8));
  if (mood_override) {
    const std::string mood = text::trim_lower(*mood_override);
    if (std::find(kPenaltyMoods.begin(), kPenaltyMoods.end(), mood) != kPenaltyMoods.end()) p.mood = mood;
  }
  // Only last_seen_at and the level-decay clock move; the hunger and energy clocks keep their old
  // times.
  p.last_seen_at = now_text;
  p.last_level_decay_at = now_text;
  db::sync_level_fields(p);
  return store(conn, std::move(p));
}

}  // namespace companion
