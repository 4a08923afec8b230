#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/lines.hpp"
#include "db/connection.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"

namespace companion {

// Quiet periods after the companion spoke up on its own.
inline constexpr int64_t kNudgeCooldownMinutes = 2;
inline constexpr int64_t kWellnessCooldownMinutes = 75;
// A wellness break is suggested after this long an active session.
inline constexpr int64_t kWellnessActiveMinutes = 120;

// At least `minutes` whole minutes have passed since the stamp. A stamp that does not
// parse (or is empty) always passes; a stamp in the future counts as now.
bool cooldown_passed(std::string_view stamp, int64_t minutes, const models::Clock& clock);

// The line said right after forced sleep has ended.
std::string wake_up_line(const models::AppConfig& config);

// A milestone celebration and the mark recorded so that it is celebrated once.
struct CelebrationLine {
  ProactiveCandidate line;
  std::string flag;  // "celebrated_alive_{n}d"
};

// The largest reached day milestone (365, 100, 30, 7, 1) not celebrated yet; none when
// the companion is busy, has not talked yet, or has no milestone.
std::optional<CelebrationLine> select_relationship_celebration_line(const models::AppConfig& config,
                                                                    const models::VoxaProfile& profile,
                                                                    const models::Clock& clock);

// A break reminder after two hours of activity, at most every 75 minutes and only in the
// first two minutes of every five on the local clock. Avoids the recent assistant texts
// (newest first).
std::optional<ProactiveCandidate> select_wellness_break_line(const models::AppConfig& config,
                                                             const models::VoxaProfile& profile,
                                                             const std::vector<std::string>& recent_assistant_texts,
                                                             const models::Clock& clock);

// Store work of the `generate_proactive_event` command on a connection whose lock the
// caller holds: decides whether the companion speaks up now (wake-up line, milestone
// celebration, wellness break or an ordinary line, in that order), stores the line as
// an assistant message and stamps the profile. A language override (normalised) picks
// the language for this call only. The event is null when nothing is said.
base::Result<models::ProactiveEventPayload> generate_proactive_event(
    db::Connection& conn, const models::Clock& clock, const std::optional<std::string>& language_override);

}  // namespace companion
