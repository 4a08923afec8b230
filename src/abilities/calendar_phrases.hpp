#pragma once

// Calendar requests: natural phrases ("jadwalkan rapat besok jam 9 pagi",
// "add meeting tomorrow at 7 pm") and the structured "title | datetime | minutes"
// form of the explicit commands. Local wall-clock times become UTC through the
// Clock port, so the TZ rules of the C library decide the offset.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "abilities/desktop_action.hpp"
#include "base/result.hpp"
#include "models/clock.hpp"

namespace abilities {

struct ClockTime {
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  bool operator==(const ClockTime&) const = default;
};

// A wall-clock date and time of the local zone, without offset.
struct LocalDateTime {
  std::chrono::year_month_day date{};
  int hour = 0, minute = 0, second = 0;
  bool operator==(const LocalDateTime&) const = default;
};

// The local wall-clock time of an instant.
LocalDateTime local_date_time(const models::Clock& clock, models::Instant at);

// The instant at which the local zone shows `local`. A time shown twice (clocks
// set back) gives the earlier instant; a time that is skipped (clocks set
// forward) gives nothing.
std::optional<models::Instant> local_to_utc(const LocalDateTime& local, const models::Clock& clock);

std::optional<std::chrono::year_month_day> parse_date_from_text(std::string_view text);
std::optional<ClockTime> parse_time_from_text(std::string_view text);
std::optional<ClockTime> parse_hour_minute_token(std::string_view token);

// The structured form, the text after "create_calendar_event ".
base::Result<CreateCalendarEvent> parse_structured_calendar_event(std::string_view text, const models::Clock& clock);

// The recogniser's calendar step: nothing when the message is not a calendar
// request, else an event, the help answer or the calendar application.
// `t` is the trimmed message, `lower` its lower-cased copy.
std::optional<ComputerControlAction> detect_calendar_action(std::string_view t, std::string_view lower,
                                                            const models::Clock& clock);

// Durations leave here within 5..1440 minutes.
std::int64_t clamp_duration_minutes(std::int64_t minutes);

}  // namespace abilities
