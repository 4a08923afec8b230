#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "companion/lines.hpp"
#include "models/clock.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"
#include "text/bilingual.hpp"

namespace companion {

// How a companion line addresses people: English only for "en", the user's name or
// "friend"/"teman", the companion's trimmed name or "Tavizo".
struct LineVoice {
  bool english = false;
  std::string user;
  std::string companion;
};
LineVoice line_voice(const models::AppConfig& config);

// The line tables; a row's emotion is also the mood it gives.
namespace proactive_tables {
using Lines = std::vector<text::EmotionLine>;
// Needs first, then the topics, the everyday pool and its occasional extras.
extern const Lines very_hungry, hungry, exhausted, tired;
extern const Lines topic_fun, topic_work, topic_coding, topic_emotion, topic_planning;
extern const Lines everyday, song_and_dance, confession, focus_check_in;
extern const Lines personality_heart, personality_work, personality_balance;
extern const text::EmotionLine story_prompt;  // placeholders: user, then companion
}  // namespace proactive_tables

// Lowercase, every character that is neither alphanumeric nor white space becomes a
// space, runs of white space collapse to one space, no space at either end.
std::string normalize_proactive_signature(std::string_view text);

// Picks from the seed the first candidate (wrapping) whose signature is not among the
// recent texts; duplicates by signature are dropped first. When every candidate was
// said recently, the one at the seed's position. None for an empty list.
std::optional<ProactiveCandidate> pick_fresh_proactive_candidate(const std::vector<ProactiveCandidate>& candidates,
                                                                 const std::vector<std::string>& recent, int64_t seed);

// Topic scores of the recent user texts (newest first) and the habit memory keys (most
// important first), sorted by score descending, then key ascending.
std::vector<std::pair<std::string, int32_t>> score_proactive_topics(const std::vector<std::string>& recent_user_texts,
                                                                    const std::vector<std::string>& habit_keys);

// The candidate pool used when no need decides (before the freshness pick).
std::vector<ProactiveCandidate> build_proactive_pool(const models::AppConfig& config,
                                                     const models::VoxaProfile& profile, int local_hour,
                                                     const std::vector<std::pair<std::string, int32_t>>& sorted_topics);

// An ordinary line chosen by needs, the local hour, topics and personality; never
// repeats a line among the recent assistant texts while a fresh one is left.
std::optional<ProactiveCandidate> select_proactive_line(const models::AppConfig& config,
                                                        const models::VoxaProfile& profile,
                                                        const std::vector<std::string>& recent_assistant_texts,
                                                        const std::vector<std::string>& recent_user_texts,
                                                        const std::vector<std::string>& habit_keys,
                                                        const models::Clock& clock);

// Whole UTC seconds since 1970 (floored), the base of every seed.
int64_t unix_seconds(models::Instant at);

}  // namespace companion
