#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "models/profile.hpp"

namespace db {

// The 14 moods the profile may carry, in their canonical order.
inline constexpr std::array<std::string_view, 14> kProfileMoodIds = {
    "idle",    "calm",    "sad",     "angry",   "happy",   "proud",    "sleepy",
    "worried", "excited", "curious", "playful", "focused", "confused", "surprised"};

// Reads row 1 of voxa_profile. Counters must be integers in 0..4294967295 (anything
// else fails with a conversion error); bond is capped at 100, level 0 reads as 1, a
// malformed milestone list reads as empty, and the level fields are synced.
base::Result<models::VoxaProfile> load_profile(Connection& conn);

// Writes every stored field (all but created_at and the derived level_xp_required).
base::Status persist_profile(Connection& conn, const models::VoxaProfile& profile);

// Rolls surplus experience into further levels and fills level_xp_required.
void sync_level_fields(models::VoxaProfile& profile);

// Adds a gain or takes a loss; a loss borrows from lower levels and stops at
// level 1 with 0 experience.
void apply_level_xp_delta(models::VoxaProfile& profile, int64_t delta);

// The mood that follows from the activity, food reserve, energy and bond.
std::string derive_profile_mood(const models::VoxaProfile& profile);

// Trimmed, lower-cased mood id, or nothing when it is not one of the 14.
std::optional<std::string> normalize_profile_mood(std::string_view text);

}  // namespace db
