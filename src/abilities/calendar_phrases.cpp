/*
 * Recognises calendar requests in chat text and turns them into actions. Natural phrases are
 * scanned for a date token, a clock-time token, day words and period words. The structured "title
 * | date-time | minutes" form is split on bars instead. Both paths build a LocalDateTime and pass
 * it to local_to_utc, which probes the Clock's local offsets to find the matching instant. Keyword
 * tables in the anonymous namespace drive classification, title choice and unit matching, and
 * every duration passes through clamp_duration_minutes.
 */
#include "abilities/calendar_phrases.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "abilities/desktop_text.hpp"
#include "text/text.hpp"

namespace abilities {

namespace {

using namespace std::chrono;
using desktop_text::contains;
using desktop_text::contains_any;
using desktop_text::Phrases;

// Checked with contains_any against the lower-cased message. A create verb together with a date, a
// time hint or a day word claims the message as a calendar request.
constexpr std::string_view kCreateVerbs[] = {"buat",      "bikinin", "bikinkan", "jadwal",  "jadwalkan",    "schedule",
                                             "tambahkan", "add",     "create",   "buatkan", "set reminder", "ingatkan"};
// These count as a time hint even when no clock token parses. "jam ", "pukul " and "at " carry a
// trailing blank.
constexpr std::string_view kTimeWords[] = {"jam ", "pukul ", "at ", "pagi", "siang", "sore", "malam"};
constexpr std::string_view kCalendarWords[] = {"calendar",        "kalender",         "apple calendar",
                                               "google calendar", "outlook calendar", "ical"};
// These claim a message only together with a create verb. "besok" and "lusa" also shift the
// default day in detect_calendar_action.
constexpr std::string_view kDayWords[] = {"besok", "tomorrow", "lusa", "today", "hari ini"};
constexpr std::string_view kOpenWords[] = {"buka", "open", "launch"};

// Any of a row's words selects its title. Rows are tried in table order, so the first matching row
// wins; "meeting call" gives "Meeting".
struct TitleRow {
  std::vector<std::string_view> words;
  std::string_view title;
};
const TitleRow kTitles[] = {
    {{"meeting", "meet"}, "Meeting"},
    {{"rapat"}, "Rapat"},
    {{"call"}, "Call"},
    {{"dokter", "doctor"}, "Janji Dokter"},
    {{"gym", "olahraga"}, "Olahraga"},
    {{"belajar", "study"}, "Belajar"},
    {{"deadline"}, "Deadline"},
    {{"reminder", "ingatkan"}, "Reminder"},
};
// Used when the message has no double-quoted title and no row of kTitles matches.
constexpr std::string_view kDefaultTitle = "Jadwal dari Tavizo";

// Compared whole, after non-alphanumeric edges are stripped, against the word that follows a
// number in duration_from_words.
constexpr std::string_view kHourUnits[] = {"j", "jam", "hour", "hours"};
constexpr std::string_view kMinuteUnits[] = {"mnt", "min", "menit", "minute", "minutes"};

// Bounds for clamp_duration_minutes; 1440 minutes is one day.
constexpr std::int64_t kMinMinutes = 5;
constexpr std::int64_t kMaxMinutes = 1440;

// Exact equality, unlike contains_any, so "jam" matches only a whole word.
bool equals_any(std::string_view word, Phrases phrases) {
  return std::find(phrases.begin(), phrases.end(), word) != phrases.end();
}

// 1..max_digits ASCII digits at the front of s, consumed.
std::optional<int> take_number(std::string_view& s, std::size_t max_digits) {
  // Counts at most max_digits leading digits, so with max_digits of 4 the value stays well inside
  // int. With max 4, "2026-04" gives 2026 and leaves "-04".
  std::size_t n = 0;
  while (n < s.size() && n < max_digits && desktop_text::is_ascii_digit(static_cast<unsigned char>(s[n]))) ++n;
  // With no leading digit, s is left untouched.
  if (n == 0) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < n; ++i) value = value * 10 + (s[i] - '0');
  s.remove_prefix(n);
  return value;
}

// Consumes c only when it is the first character.
bool take_char(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// year_first reads Y sep m sep d with up to 4 year digits. day_first reads d sep m sep Y with up
// to 2 day digits.
enum class DateOrder { year_first, day_first };

// One date format ("%Y-%m-%d" and its kin) at the front of s, consumed.
std::optional<year_month_day> take_date(std::string_view& s, char sep, DateOrder order) {
  // Works on a copy, so a failed read leaves s where it was; s advances only after date.ok().
  std::string_view rest = s;
  // For "07/04/2026" read day_first: a=7, m=4, b=2026, giving 2026-04-07.
  std::optional<int> a = take_number(rest, order == DateOrder::year_first ? 4 : 2);
  if (!a || !take_char(rest, sep)) return std::nullopt;
  std::optional<int> m = take_number(rest, 2);
  if (!m || !take_char(rest, sep)) return std::nullopt;
  std::optional<int> b = take_number(rest, order == DateOrder::year_first ? 2 : 4);
  if (!b) return std::nullopt;
  const int y = order == DateOrder::year_first ? *a : *b;
  const int d = order == DateOrder::year_first ? *b : *a;
  // ok() rejects impossible dates such as month 13 or 2026-02-30.
  const year_month_day date{year{y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  s = rest;
  return date;
}

struct DateFormat {
  char sep;
  DateOrder order;
};
// Tried in this order, and the first format that reads the whole input wins, so year-first
// readings take precedence.
constexpr DateFormat kDateFormats[] = {
    {'-', DateOrder::year_first},
    {'/', DateOrder::year_first},
    {'-', DateOrder::day_first},
    {'/', DateOrder::day_first},
};

// The whole piece must be consumed, so "2026-04-07x" fails every format.
std::optional<year_month_day> parse_whole_date(std::string_view piece) {
  for (const DateFormat& f : kDateFormats) {
    std::string_view rest = piece;
    if (auto date = take_date(rest, f.sep, f.order); date && rest.empty()) return date;
  }
  return std::nullopt;
}

// "%Y-%m-%d %H:%M" and its kin, matched as a whole; blanks between the date
// and the time are skipped as the format's blank allows.
std::optional<LocalDateTime> parse_whole_date_time(std::string_view s) {
  for (const DateFormat& f : kDateFormats) {
    std::string_view rest = s;
    auto date = take_date(rest, f.sep, f.order);
    if (!date) continue;
    rest = text::trim_start(rest);
    std::optional<int> h = take_number(rest, 2);
    if (!h || !take_char(rest, ':')) continue;
    std::optional<int> m = take_number(rest, 2);
    if (!m || !rest.empty() || *h > 23 || *m > 59) continue;
    return LocalDateTime{*date, *h, *m, 0};
  }
  return std::nullopt;
}

// An unsigned decimal with an optional leading "+" that fits in 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  // Digits are checked first, so blanks and "-" never reach from_chars. from_chars reports values
  // above 4294967295 as out of range.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (!desktop_text::all_ascii_digits(s)) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// A signed decimal (optional "+" or "-") that fits in 64 bits.
std::optional<std::int64_t> parse_i64(std::string_view s) {
  // The sign is rebuilt into a string because std::from_chars does not accept a leading '+' for
  // integers.
  bool negative = false;
  if (s.starts_with('+') || s.starts_with('-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (!desktop_text::all_ascii_digits(s)) return std::nullopt;
  std::string digits = negative ? "-" : "";
  digits += s;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Seconds since the epoch as if the wall time were UTC; 1970-01-02 01:00 gives 86400+3600=90000.
// Used to compare local times and as the guess in local_to_utc.
std::int64_t naive_seconds(const LocalDateTime& t) {
  return static_cast<std::int64_t>(sys_days(t.date).time_since_epoch().count()) * 86400 + t.hour * 3600 +
         t.minute * 60 + t.second;
}

// Goes through sys_days, so months and years roll over: 2026-01-31 plus 1 gives 2026-02-01. The
// time of day is kept.
LocalDateTime plus_days(LocalDateTime t, int days) {
  t.date = year_month_day(sys_days(t.date) + std::chrono::days(days));
  return t;
}

// Double quotes go first, then single quotes, then surrounding blanks.
std::string_view strip_title_quotes(std::string_view s) {
  s = desktop_text::strip_chars(s, "\"");
  s = desktop_text::strip_chars(s, "'");
  return text::trim(s);
}

// Takes the text between the first two double quotes, trimmed. With fewer than two quotes it
// returns empty, and the caller falls back to table_title.
std::string quoted_title(std::string_view t) {
  const std::size_t open = t.find('"');
  if (open == std::string_view::npos) return {};
  const std::size_t close = t.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(text::trim(t.substr(open + 1, close - open - 1)));
}

std::string table_title(std::string_view lower) {
  for (const TitleRow& row : kTitles) {
    if (contains_any(lower, row.words)) return std::string(row.title);
  }
  return std::string(kDefaultTitle);
}

// The first number followed by a unit word decides: "selama 90 menit" gives 90 and "2 jam" gives
// 120. A message with no such pair gives 60.
std::int64_t duration_from_words(std::string_view lower) {
  std::vector<std::string_view> words;
  for (std::string_view w : desktop_text::split_white(lower)) {
    words.push_back(desktop_text::strip_while_not(w, desktop_text::is_ascii_alnum));
  }
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (!desktop_text::all_ascii_digits(words[i])) continue;
    const std::optional<std::int64_t> n = parse_i64(words[i]);
    if (!n) continue;
    if (equals_any(words[i + 1], kHourUnits)) {
      // Hour counts above 24 return 1440 before multiplying, so *n * 60 cannot overflow. 30 hours
      // gives 1440; 2 hours gives clamp(120)=120.
      return *n > kMaxMinutes / 60 ? kMaxMinutes : clamp_duration_minutes(*n * 60);
    }
    if (equals_any(words[i + 1], kMinuteUnits)) return clamp_duration_minutes(*n);
  }
  return 60;
}

}  // namespace

// 3 becomes 5, 2000 becomes 1440, and 90 stays 90.
std::int64_t clamp_duration_minutes(std::int64_t minutes) {
  return std::clamp(minutes, kMinMinutes, kMaxMinutes);
}

// std::tm counts years from 1900 and months from 0, hence the +1900 and +1.
LocalDateTime local_date_time(const models::Clock& clock, models::Instant at) {
  const std::tm tm = clock.local_time(at);
  return LocalDateTime{year_month_day{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                                      day{static_cast<unsigned>(tm.tm_mday)}},
                       tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<models::Instant> local_to_utc(const LocalDateTime& local, const models::Clock& clock) {
  if (!local.date.ok()) return std::nullopt;
  const std::int64_t naive = naive_seconds(local);
  // An instant counts nanoseconds, so only about 1678..2262 fits; a typed year
  // beyond that (say "0026") is no time we can schedule, not an overflow.
  constexpr std::int64_t kReach =
      std::chrono::duration_cast<seconds>(models::Instant::duration::max()).count() - 3 * 86400;
  // The three-day margin keeps every probe below, at naive ± 30 hours, inside the Instant range.
  if (naive > kReach || naive < -kReach) return std::nullopt;
  // Every offset the zone uses near that wall-clock time; each one that maps
  // back onto it is a real instant.
  std::set<long> offsets;
  // Each probe treats naive as UTC and shifted by whole hours; 61 probes cover offsets of up to
  // ±30 hours.
  for (int hours = -30; hours <= 30; ++hours) {
    const models::Instant probe{seconds{naive + hours * 3600}};
    offsets.insert(clock.local_time(probe).tm_gmtoff);
  }
  std::optional<models::Instant> earliest;
  for (const long offset : offsets) {
    const models::Instant candidate{seconds{naive - offset}};
    // A candidate counts only if it converts back to the same wall time. This drops skipped times,
    // and among repeated times the smallest instant is kept. At offset +25200 (UTC+7), 09:00 local
    // gives naive-25200.
    if (local_date_time(clock, candidate) == local && (!earliest || candidate < *earliest)) earliest = candidate;
  }
  return earliest;
}

std::optional<year_month_day> parse_date_from_text(std::string_view text) {
  // Edges of each blank-separated piece lose everything except alphanumerics, '-' and '/', so
  // "(2026-04-07)," becomes "2026-04-07". The first piece that parses wins.
  for (std::string_view piece : desktop_text::split_white(text)) {
    piece = desktop_text::strip_while_not(
        piece, [](unsigned char c) { return desktop_text::is_ascii_alnum(c) || c == '-' || c == '/'; });
    piece = text::trim(piece);
    if (piece.empty()) continue;
    if (auto date = parse_whole_date(piece)) return date;
  }
  return std::nullopt;
}

std::optional<ClockTime> parse_time_from_text(std::string_view text) {
  // Keeps ':' and '.' at the edges, so "9.30," becomes "9.30". The first piece that parses wins,
  // and a bare number under 24 counts as an hour.
  for (std::string_view piece : desktop_text::split_white(text)) {
    piece = desktop_text::strip_while_not(
        piece, [](unsigned char c) { return desktop_text::is_ascii_alnum(c) || c == ':' || c == '.'; });
    if (piece.empty()) continue;
    if (auto time = parse_hour_minute_token(piece)) return time;
  }
  return std::nullopt;
}

// Accepted forms: H:M or H.M (a colon takes precedence), one or two digits as an hour, and four
// digits as HHMM. "1930" gives 19:30, while three digits such as "930" give nothing.
std::optional<ClockTime> parse_hour_minute_token(std::string_view token) {
  if (token.empty()) return std::nullopt;
  char sep = 0;
  if (contains(token, ":")) {
    sep = ':';
  } else if (contains(token, ".")) {
    sep = '.';
  }
  if (sep != 0) {
    const std::size_t at = token.find(sep);
    const std::string_view h = token.substr(0, at);
    const std::string_view m = token.substr(at + 1);
    // A second separator, as in "1:2:3", rejects the token.
    if (contains(m, std::string_view(&sep, 1))) return std::nullopt;  // more than two parts
    const auto hour = parse_u32(h);
    const auto minute = parse_u32(m);
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return ClockTime{static_cast<int>(*hour), static_cast<int>(*minute)};
  }
  if (!desktop_text::all_ascii_digits(token)) return std::nullopt;
  if (token.size() <= 2) {
    // stoi cannot fail here: the token is all digits and at most two long.
    const int hour = std::stoi(std::string(token));
    if (hour < 24) return ClockTime{hour, 0};
    return std::nullopt;
  }
  if (token.size() == 4) {
    const int hour = std::stoi(std::string(token.substr(0, 2)));
    const int minute = std::stoi(std::string(token.substr(2, 2)));
    if (hour <= 23 && minute <= 59) return ClockTime{hour, minute};
  }
  return std::nullopt;
}

base::Result<CreateCalendarEvent> parse_structured_calendar_event(std::string_view text, const models::Clock& clock) {
  std::vector<std::string_view> parts;
  // Splits on '|' and drops empty parts, so "a||b" yields two parts.
  for (std::size_t start = 0;;) {
    const std::size_t bar = text.find('|', start);
    // When no bar remains, npos as the length takes the rest of the text.
    const std::string_view part = text::trim(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (!part.empty()) parts.push_back(part);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (parts.size() < 2) return base::fail(base::ErrorKind::invalid, "calendar event needs a title and a date-time");
  const std::string title(strip_title_quotes(parts[0]));
  if (title.empty()) return base::fail(base::ErrorKind::invalid, "calendar event title is empty");
  std::string when(parts[1]);
  // Turns an ISO form such as "2026-04-07T09:00" into the blank-separated form
  // parse_whole_date_time reads.
  std::replace(when.begin(), when.end(), 'T', ' ');
  const std::optional<LocalDateTime> local = parse_whole_date_time(when);
  if (!local) return base::fail(base::ErrorKind::invalid, "calendar event date-time is not readable");
  std::int64_t minutes = 60;
  if (parts.size() >= 3) {
    // A missing, unreadable, zero or negative minute count keeps 60. Large values such as 5000 are
    // clamped to 1440 below.
    if (const auto n = parse_i64(parts[2]); n && *n > 0) minutes = *n;
  }
  const std::optional<models::Instant> start = local_to_utc(*local, clock);
  if (!start) return base::fail(base::ErrorKind::invalid, "calendar event time does not exist in the local zone");
  return CreateCalendarEvent{*start, clamp_duration_minutes(minutes), title};
}

std::optional<ComputerControlAction> detect_calendar_action(std::string_view t, std::string_view lower,
                                                            const models::Clock& clock) {
  // The message is claimed by a calendar word, or by a create verb together with a date, a time
  // hint or a day word.
  const bool create = contains_any(lower, kCreateVerbs);
  const std::optional<ClockTime> time = parse_time_from_text(t);
  const bool time_hint = time.has_value() || contains_any(lower, kTimeWords);
  const std::optional<year_month_day> date = parse_date_from_text(t);
  const bool claimed =
      contains_any(lower, kCalendarWords) || (create && (date || time_hint || contains_any(lower, kDayWords)));
  if (!claimed) return std::nullopt;
  // A claimed message without a create verb opens the calendar app when an open word is present,
  // and otherwise gets the help answer.
  if (!create) {
    if (contains_any(lower, kOpenWords)) return OpenCalendarApp{};
    return CalendarHelp{};
  }

  const LocalDateTime now = local_date_time(clock, clock.now());
  // "lusa" is tested first because "day after tomorrow" also contains "tomorrow".
  const bool day_after_tomorrow = contains(lower, "lusa") || contains(lower, "day after tomorrow");
  const bool tomorrow = contains(lower, "besok") || contains(lower, "tomorrow");
  const int base_offset = day_after_tomorrow ? 2 : tomorrow ? 1 : 0;
  // An explicit date overrides day words. Without one, the day is today plus the offset.
  const year_month_day day = date ? *date : plus_days(now, base_offset).date;
  if (!time) return CalendarHelp{};

  const bool pm = contains(lower, " pm") || lower.ends_with("pm") || contains(lower, "p.m.");
  const bool am = contains(lower, " am") || lower.ends_with("am") || contains(lower, "a.m.");
  const bool morning = contains(lower, "pagi") || contains(lower, "morning");
  const bool midday = contains(lower, "siang") || contains(lower, "noon");
  const bool evening = contains(lower, "sore") || contains(lower, "evening");
  const bool night = contains(lower, "malam") || contains(lower, "night");
  int hour = time->hour;
  // Period words adjust 12-hour input. Night, pm or evening add 12 below 12 ("7 malam" gives 19).
  // Am or morning turn 12 into 0. Midday adds 12 below 11, so "siang jam 1" gives 13 while "11
  // siang" stays 11.
  if (night || pm || evening) {
    if (hour < 12) hour += 12;
  } else if (am || morning) {
    if (hour == 12) hour = 0;
  } else if (midday) {
    if (hour < 11) hour += 12;
  }

  LocalDateTime start{day, hour, time->minute, 0};
  // With neither a date nor a day word, a time at or within five minutes after now moves to the
  // next day. At 10:00, "jam 9" and "10:03" both land tomorrow.
  if (!date && !tomorrow && !day_after_tomorrow && naive_seconds(start) <= naive_seconds(now) + 5 * 60) {
    start = plus_days(start, 1);
  }
  const std::optional<models::Instant> utc = local_to_utc(start, clock);
  // A wall time the zone skips falls back to the help answer.
  if (!utc) return CalendarHelp{};

  std::string title = quoted_title(t);
  if (title.empty()) title = table_title(lower);
  // duration_from_words already returns a clamped value.
  return CreateCalendarEvent{*utc, duration_from_words(lower), std::move(title)};
}

}  // namespace abilities
