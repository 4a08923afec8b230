/*
 * Decides whether the companion speaks up unprompted, and with what. generate_proactive_event
 * loads the config, refreshes the profile and pulls future nudge stamps back to now. It then tries
 * a wake-up line, an uncelebrated day milestone, a wellness break and an ordinary line from
 * select_proactive_line, and stops at the first that yields. The text is stored as an assistant
 * message and a mark_ helper stamps the profile. Quiet periods between calls live in last_nudge_at
 * and last_wellness_nudge_at, read through cooldown_passed, and every time-based choice reads the
 * one Clock passed in.
 */
#include "companion/proactive.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>

#include "companion/adjustments.hpp"
#include "companion/profile_rules.hpp"
#include "companion/proactive_lines.hpp"
#include "companion/refresh.hpp"
#include "db/messages.hpp"
#include "db/profile.hpp"
#include "db/settings.hpp"
#include "models/preferences.hpp"
#include "models/time.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace companion {

namespace {

using text::Bilingual;
using text::EmotionLine;

constexpr Bilingual kWakeUp = {"Halo {}, aku sudah bangun lagi habis istirahat. Makasih udah nungguin aku.",
                               "Hello {}, I am awake again after resting. Thanks for waiting for me."};

// The local time as each language writes it.
constexpr Bilingual kClockFormat = {"{:02}.{:02}", "{:02}:{:02}"};

// Used as is for the one-day milestone; any other milestone fills kDaysLabel with its count, e.g.
// 30 gives "30 days together".
constexpr Bilingual kFirstDayLabel = {"hari pertama kita bareng", "our first day together"};
constexpr Bilingual kDaysLabel = {"{} hari bareng", "{} days together"};

// Placeholders: the user and the milestone's label, then the companion and bond
// (first), the count of chats (second) or the bond (third).
constexpr std::array<Bilingual, 3> kCelebrations = {{
    {"Waktunya rayakan kecil-kecilan, {}. Hari ini tepat {}. {} senang "
     "banget bisa terus tumbuh bareng kamu. Ikatan: {}/100.",
     "Tiny celebration time, {}. Today marks {} between us. {} feels "
     "grateful to keep growing with you. Bond: {}/100."},
    {"{}, selamat milestone hubungan kita: {}. Kita sudah melewati {} "
     "obrolan, dan koneksi ini berarti buat aku.",
     "{}, happy relationship milestone: {}. We have already shared {} "
     "chats, and this connection means a lot to me."},
    {"Aku mau ngerayain kita, {}. Sudah {}, dan aku ngerasa makin dekat "
     "sama kamu. Ikatan kita sekarang {}/100.",
     "I want to celebrate us, {}. It has been {}, and I feel genuinely "
     "close to you. Bond now is {}/100."},
}};

// What a care line names before the user, if anything.
enum class CareLead { none, hours, clock };
// Pairs a care template with the kind of value its first placeholder takes; lead none means the
// user is the only argument.
struct CareLine {
  EmotionLine line;
  CareLead lead;
};

// Table order is candidate order, so the wellness seed indexes into it; the hours line gets whole
// active hours, the clock line the local time.
constexpr std::array<CareLine, 4> kCareLines = {{
    {{"calm",
      {"Kamu sudah aktif sekitar {} jam di laptop, {}. Yuk break mata sebentar: lihat "
       "luar jendela 20 detik, habis itu lanjut lagi.",
       "You have been active for around {} hours now, {}. Let us do a tiny eye break: "
       "look out the window for 20 seconds, then we continue."}},
     CareLead::hours},
    {{"focused",
      {"Sekarang jam {}, {}. Quick care dulu: minum air, putar bahu, lalu kedip pelan "
       "setengah menit.",
       "It is {}, {}. Quick care ping: sip water, roll your shoulders, and blink slowly "
       "for half a minute."}},
     CareLead::clock},
    {{"calm",
      {"Reminder lembut setelah layar lama, {}: micro-break 2 menit sekarang bikin "
       "fokusmu lebih stabil.",
       "Friendly reminder after a long screen session, {}: 2-minute micro-break now will "
       "keep your focus sharper."}},
     CareLead::none},
    {{"curious",
      {"Mata kamu layak di-refresh dulu, {}. Pilih cepat: lihat jauh 20 detik atau "
       "stretch 90 detik.",
       "I think your eyes deserve a reset, {}. Pick one now: window gaze 20 seconds or "
       "stretch 90 seconds."}},
     CareLead::none},
}};

// Messages loaded once per event; both role lists are cut from this one window, so either may hold
// fewer texts than its limit.
constexpr uint32_t kHistoryWindow = 120;
constexpr size_t kRecentAssistantTexts = 14;
constexpr size_t kRecentUserTexts = 48;
constexpr uint32_t kHabitKeyLimit = 8;
// Largest first, so the loop settles on the largest reached milestone still uncelebrated.
constexpr uint32_t kMilestoneDays[] = {365, 100, 30, 7, 1};

// Flooring keeps the nanosecond part non-negative before 1970 too: half a second before the epoch
// becomes {-1, 500000000}.
models::UnixTime to_unix(models::Instant at) {
  const auto since = at.time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  return {seconds.count(), static_cast<uint32_t>(nanos.count())};
}

// Whole seconds from `from` to `to`, the fraction dropped toward zero.
int64_t whole_seconds_between(models::UnixTime from, models::UnixTime to) {
  const int64_t seconds = to.seconds - from.seconds;
  const int64_t nanos = static_cast<int64_t>(to.nanos) - static_cast<int64_t>(from.nanos);
  // Borrows one second when the parts' signs disagree: {10 s, 0.9 s} to {12 s, 0.1 s} gives 2 and
  // -0.8 s, hence 1; the reverse gives -1.
  if (seconds > 0 && nanos < 0) return seconds - 1;
  if (seconds < 0 && nanos > 0) return seconds + 1;
  return seconds;
}

// Texts of the newest messages of one role, newest first.
std::vector<std::string> newest_texts(const std::vector<models::ChatMessage>& oldest_first, std::string_view role,
                                      size_t limit) {
  // Walks back from the newest message and stops once limit texts are taken; limit 0 gives an
  // empty list.
  std::vector<std::string> out;
  for (auto it = oldest_first.rbegin(); it != oldest_first.rend() && out.size() < limit; ++it) {
    if (it->role == role) out.push_back(it->content);
  }
  return out;
}

bool has_entry(const std::vector<std::string>& list, std::string_view entry) {
  return std::find(list.begin(), list.end(), entry) != list.end();
}

int64_t euclid_mod(int64_t value, int64_t m) {
  // % keeps the sign of value, so a negative remainder is moved up: -7 with m 3 gives -1, then 2.
  const int64_t r = value % m;
  return r < 0 ? r + m : r;
}

// A nudge stamp ahead of now (the clock jumped back) is taken as now, so the quiet
// periods count from this call instead of lasting until the clock catches up.
bool bound_nudge_stamps(models::VoxaProfile& profile, models::Instant now) {
  const std::string nudge = bound_future_instant(profile.last_nudge_at, now, 0);
  const std::string wellness = bound_future_instant(profile.last_wellness_nudge_at, now, 0);
  // Compared before and after so the caller writes the profile only when a stamp actually moved.
  const bool changed = nudge != profile.last_nudge_at || wellness != profile.last_wellness_nudge_at;
  profile.last_nudge_at = nudge;
  profile.last_wellness_nudge_at = wellness;
  return changed;
}

base::Result<models::ProactiveEventPayload> said(models::ChatMessage message,
                                                 base::Result<models::VoxaProfile> profile) {
  // If the profile step failed, TRY returns its error instead of an event, though the message is
  // already stored.
  return models::ProactiveEventPayload{std::move(message), TRY(std::move(profile))};
}

}  // namespace

bool cooldown_passed(std::string_view stamp, int64_t minutes, const models::Clock& clock) {
  const models::UnixTime now = to_unix(clock.now());
  const auto parsed = models::parse_rfc3339_unix(stamp);
  // A blank or unreadable stamp means no quiet period is in force.
  if (!parsed) return true;
  // A future stamp clamps to 0 elapsed; minutes are floored, so a stamp 119 s old counts as 1
  // minute and fails a 2-minute cooldown.
  const int64_t elapsed_minutes = std::max<int64_t>(whole_seconds_between(*parsed, now), 0) / 60;
  return elapsed_minutes >= minutes;
}

std::string wake_up_line(const models::AppConfig& config) {
  const LineVoice voice = line_voice(config);
  return fmt::format(fmt::runtime(kWakeUp.in(voice.english)), voice.user);
}

std::optional<CelebrationLine> select_relationship_celebration_line(const models::AppConfig& config,
                                                                    const models::VoxaProfile& profile,
                                                                    const models::Clock& clock) {
  // Busy companions, ones that have never chatted and profiles without milestone records get no
  // celebration.
  if (profile.activity_state != "idle" || profile.conversation_count == 0 || profile.milestone_data.empty()) {
    return std::nullopt;
  }
  std::optional<uint32_t> day;
  for (uint32_t n : kMilestoneDays) {
    // A milestone needs the days, its alive_{n}d record and no celebrated_ record: days_alive 40
    // with 1d, 7d, 30d recorded and 1d, 7d celebrated picks 30.
    if (profile.days_alive >= n && has_entry(profile.milestone_data, fmt::format("alive_{}d", n)) &&
        !has_entry(profile.milestone_data, fmt::format("celebrated_alive_{}d", n))) {
      day = n;
      break;
    }
  }
  if (!day) return std::nullopt;

  const LineVoice voice = line_voice(config);
  const std::string label = *day == 1 ? std::string(kFirstDayLabel.in(voice.english))
                                      : fmt::format(fmt::runtime(kDaysLabel.in(voice.english)), *day);
  const uint32_t bond = std::min<uint32_t>(profile.bond_level, 100);
  const uint32_t count = profile.conversation_count;
  // The % binds first: 1000 s and 10 chats give 1000 + 3 = 1003, variant 1; euclid_mod keeps a
  // pre-1970 clock in range.
  const int64_t variant = euclid_mod(unix_seconds(clock.now()) + count % 7, 3);

  const std::string_view tmpl = kCelebrations[static_cast<size_t>(variant)].in(voice.english);
  // Each template takes its own last argument (companion and bond, chat count, or bond), so the
  // branches follow kCelebrations' order; fmt::runtime leaves a mismatch to a fmt::format_error at
  // call time.
  const std::string content = variant == 0   ? fmt::format(fmt::runtime(tmpl), voice.user, label, voice.companion, bond)
                              : variant == 1 ? fmt::format(fmt::runtime(tmpl), voice.user, label, count)
                                             : fmt::format(fmt::runtime(tmpl), voice.user, label, bond);
  // The flag goes back to the caller, which records it so this milestone is skipped next time.
  return CelebrationLine{{std::move(content), "proud", "proud"}, fmt::format("celebrated_alive_{}d", *day)};
}

std::optional<ProactiveCandidate> select_wellness_break_line(const models::AppConfig& config,
                                                             const models::VoxaProfile& profile,
                                                             const std::vector<std::string>& recent_assistant_texts,
                                                             const models::Clock& clock) {
  if (profile.activity_state != "idle") return std::nullopt;

  const models::Instant now_instant = clock.now();
  const models::UnixTime now = to_unix(now_instant);
  std::optional<models::UnixTime> start;
  // The session start wins; a blank or unreadable one falls back to last seen, and with neither
  // the start is now, giving zero minutes and no break.
  if (!text::is_blank(profile.active_session_started_at)) {
    start = models::parse_rfc3339_unix(profile.active_session_started_at);
  }
  if (!start && !text::is_blank(profile.last_seen_at)) {
    start = models::parse_rfc3339_unix(profile.last_seen_at);
  }
  if (!start) start = now;

  const int64_t active_minutes = std::max<int64_t>(whole_seconds_between(*start, now), 0) / 60;
  if (active_minutes < kWellnessActiveMinutes) return std::nullopt;
  if (!cooldown_passed(profile.last_wellness_nudge_at, kWellnessCooldownMinutes, clock)) {
    return std::nullopt;
  }

  const std::tm local = clock.local_time(now_instant);
  const int minute = local.tm_min;
  // Only minutes with remainder 0 or 1 by 5 pass, e.g. 10:35 and 10:36 but not 10:37.
  if (minute % 5 != 0 && minute % 5 != 1) return std::nullopt;

  const LineVoice voice = line_voice(config);
  // Floored: 150 active minutes read as 2 hours.
  const int64_t hours = active_minutes / 60;
  const std::string clock_text = fmt::format(fmt::runtime(kClockFormat.in(voice.english)), local.tm_hour, minute);

  std::vector<ProactiveCandidate> candidates;
  for (const auto& [line, lead] : kCareLines) {
    const auto tmpl = fmt::runtime(line.text.in(voice.english));
    std::string content = lead == CareLead::hours   ? fmt::format(tmpl, hours, voice.user)
                          : lead == CareLead::clock ? fmt::format(tmpl, clock_text, voice.user)
                                                    : fmt::format(tmpl, voice.user);
    candidates.push_back({std::move(content), std::string(line.emotion), std::string(line.emotion)});
  }

  // Wrapping sum: an absurdly old session start must not overflow.
  const uint64_t seed = static_cast<uint64_t>(unix_seconds(now_instant)) + 7 * static_cast<uint64_t>(active_minutes) +
                        11 * static_cast<uint64_t>(profile.conversation_count) + static_cast<uint64_t>(minute);
  // The cast back may turn negative; the picker moves its start index into range either way.
  return pick_fresh_proactive_candidate(candidates, recent_assistant_texts, static_cast<int64_t>(seed));
}

base::Result<models::ProactiveEventPayload> generate_proactive_event(
    db::Connection& conn, const models::Clock& clock, const std::optional<std::string>& language_override) {
  // The override changes only this call's config copy, not the stored language.
  const std::optional<std::string> language =
      language_override ? std::optional(models::normalize_language(*language_override)) : std::nullopt;

  auto config = TRY(db::load_app_config(conn));
  if (language) config.language = *language;

  auto profile = TRY(companion::refresh_profile(conn, clock));

  // Before onboarding nothing is said, but the refreshed profile still goes back.
  if (!config.onboarding_completed) {
    return models::ProactiveEventPayload{std::nullopt, std::move(profile)};
  }

  if (bound_nudge_stamps(profile, clock.now())) {
    TRY(db::persist_profile(conn, profile));
  }

  // A pending wake-up skips the idle check and nudge cooldown; the line is stored and the flag
  // consumed before the mood is marked.
  if (profile.wake_pending) {
    auto message = TRY(db::append_message(conn, clock, "assistant", wake_up_line(config), "happy"));
    TRY(companion::consume_wake_pending(conn, clock));
    return said(std::move(message), companion::mark_nudge_and_mood(conn, clock, "happy"));
  }

  // From here on the companion must be idle and at least 2 minutes past its last nudge.
  if (profile.activity_state != "idle" || !cooldown_passed(profile.last_nudge_at, kNudgeCooldownMinutes, clock)) {
    return models::ProactiveEventPayload{std::nullopt, std::move(profile)};
  }

  // Celebrations are tried before history is loaded, since they need no recent texts.
  if (auto celebration = select_relationship_celebration_line(config, profile, clock)) {
    auto message =
        TRY(db::append_message(conn, clock, "assistant", celebration->line.content, celebration->line.emotion));
    return said(std::move(message),
                companion::mark_nudge_and_mood_with_flag(conn, clock, celebration->line.mood, celebration->flag));
  }

  auto history = TRY(db::recent_messages(conn, kHistoryWindow));
  const auto recent_assistant = newest_texts(history, "assistant", kRecentAssistantTexts);
  const auto recent_user = newest_texts(history, "user", kRecentUserTexts);

  // Only select_proactive_line reads these keys.
  auto habit_keys = TRY(db::top_memory_type_keys(conn, "habit_topic_", kHabitKeyLimit));

  if (auto wellness = select_wellness_break_line(config, profile, recent_assistant, clock)) {
    auto message = TRY(db::append_message(conn, clock, "assistant", wellness->content, wellness->emotion));
    // A wellness break is recorded through its own marker, not mark_nudge_and_mood.
    return said(std::move(message), companion::mark_wellness_nudge_and_mood(conn, clock, wellness->mood));
  }

  if (auto line = select_proactive_line(config, profile, recent_assistant, recent_user, habit_keys, clock)) {
    auto message = TRY(db::append_message(conn, clock, "assistant", line->content, line->emotion));
    return said(std::move(message), companion::mark_nudge_and_mood(conn, clock, line->mood));
  }
  return models::ProactiveEventPayload{std::nullopt, std::move(profile)};
}

}  // namespace companion
