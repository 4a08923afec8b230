#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace models {

// The profile's activities: idle first, then the three that keep it busy.
inline constexpr std::array<std::string_view, 4> kActivityStates = {"idle", "feeding", "resting", "forced_sleep"};
// The growth stages, youngest first.
inline constexpr std::array<std::string_view, 5> kGrowthStages = {"newborn", "infant", "growing", "companion",
                                                                  "legend"};

// The companion's single profile. Field order is the JSON key order.
// Instants are RFC 3339 UTC texts as now_iso writes them; "" means not set.
struct VoxaProfile {
  std::string created_at;
  uint32_t days_alive = 1;
  uint32_t bond_level = 0;
  uint32_t level = 1;
  uint32_t level_xp = 0;
  uint32_t level_xp_required = 120;  // derived from level, never stored
  uint32_t conversation_count = 0;
  uint32_t active_days = 1;
  std::string last_seen_at;
  std::vector<std::string> milestone_data;
  std::string mood = "idle";
  uint32_t hunger = 85;
  uint32_t energy = 90;
  std::string growth_stage = "newborn";
  std::string last_nudge_at;
  std::string activity_state = "idle";
  std::string activity_until;
  std::string feed_cooldown_until;
  std::string rest_cooldown_until;
  bool wake_pending = false;
  std::string last_hunger_at;
  std::string last_energy_at;
  std::string active_session_started_at;
  std::string last_level_decay_at;
  std::string last_wellness_nudge_at;

  bool operator==(const VoxaProfile&) const = default;
};

}  // namespace models
