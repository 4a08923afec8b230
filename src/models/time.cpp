/*
 * Converts between std::chrono instants and RFC 3339 UTC text with integer calendar arithmetic.
 * format_iso splits an instant into whole days and seconds of the day, then renders the date
 * through civil_from_days. parse_rfc3339_unix validates the text field by field and turns it into
 * Unix seconds plus nanoseconds through days_from_civil. parse_rfc3339 narrows that to an Instant
 * while checking for overflow, and days_since counts calendar days from a stored instant to now.
 */
#include "models/time.hpp"

#include <fmt/format.h>

#include <limits>

namespace models {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts February and its leap day at the year's end. For 1970-01-01, y
  // becomes 1969 and doy 306, and the final sum lands exactly on 0.
  y -= m <= 2;
  // Eras are 400-year blocks of 146097 days (400 x 365 + 97 leap days); subtracting 399 makes the
  // division round negative years down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int64_t year;
  unsigned month, day;
};

Civil civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February count in the next calendar year in the March-based reckoning, so the year
  // is moved forward by one for them.
  return {y + (m <= 2), m, d};
}

bool is_leap(int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned days_in_month(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

int64_t floor_div(int64_t a, int64_t b) {
  // Rounds toward negative infinity: floor_div(-7, 2) = -3 - 1 = -4, so instants before 1970 land
  // on the right day.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Reads exactly `count` decimal digits at `pos`.
bool digits(std::string_view s, std::size_t& pos, std::size_t count, unsigned& out) {
  if (pos + count > s.size()) return false;
  unsigned v = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  pos += count;
  out = v;
  return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::string format_iso(Instant at) {
  using namespace std::chrono;
  const auto ns_total = duration_cast<nanoseconds>(at.time_since_epoch()).count();
  // One nanosecond before the epoch gives secs -1 and nanos 999999999, written as
  // 1969-12-31T23:59:59.999999999+00:00.
  const int64_t secs = floor_div(ns_total, 1'000'000'000);
  const auto nanos = static_cast<uint32_t>(ns_total - secs * 1'000'000'000);
  const int64_t days = floor_div(secs, 86'400);
  const int64_t sod = secs - days * 86'400;
  const Civil c = civil_from_days(days);
  std::string out =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", c.year, c.month, c.day, sod / 3600, (sod / 60) % 60, sod % 60);
  // The fraction takes the shortest exact width of 3, 6 or 9 digits: 500000000 ns gives .500, and
  // 1500000 ns gives .001500.
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0) {
      out += fmt::format(".{:03}", nanos / 1'000'000);
    } else if (nanos % 1'000 == 0) {
      out += fmt::format(".{:06}", nanos / 1'000);
    } else {
      out += fmt::format(".{:09}", nanos);
    }
  }
  // The offset is always written as +00:00, never Z.
  out += "+00:00";
  return out;
}

std::string now_iso(const Clock& clock) {
  return format_iso(clock.now());
}

std::optional<UnixTime> parse_rfc3339_unix(std::string_view s) {
  std::size_t pos = 0;
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(s, pos, 4, year) || !expect(s, pos, '-') || !digits(s, pos, 2, month) || !expect(s, pos, '-') ||
      !digits(s, pos, 2, day)) {
    return std::nullopt;
  }
  if (pos >= s.size() || (s[pos] != 'T' && s[pos] != 't')) return std::nullopt;
  ++pos;
  if (!digits(s, pos, 2, hour) || !expect(s, pos, ':') || !digits(s, pos, 2, minute) || !expect(s, pos, ':') ||
      !digits(s, pos, 2, second)) {
    return std::nullopt;
  }
  uint32_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    const std::size_t start = pos;
    // The first digit weighs 100000000 ns, so .25 gives 2 x 100000000 + 5 x 10000000 = 250000000.
    uint32_t scale = 100'000'000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits beyond the ninth cannot change a nanosecond count; they are read and dropped.
      nanos += static_cast<uint32_t>(s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    // A dot with no digits after it is refused.
    if (pos == start) return std::nullopt;
  }
  int64_t offset = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const bool east = s[pos] == '+';
    ++pos;
    unsigned oh = 0, om = 0;
    if (!digits(s, pos, 2, oh) || !expect(s, pos, ':') || !digits(s, pos, 2, om)) return std::nullopt;
    if (oh > 23 || om > 59) return std::nullopt;
    // The offset is subtracted below, so 10:00+02:00 becomes 08:00 UTC.
    offset = (east ? 1 : -1) * static_cast<int64_t>(oh * 3600 + om * 60);
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  // Range checks run only after the whole text matched; days_in_month makes 2023-02-29 fail and
  // 2024-02-29 pass.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
  // A leap second (:60) is accepted and counted as the last second of its minute.
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  if (second == 60) second = 59;
  const int64_t days = days_from_civil(year, month, day);
  const int64_t secs = days * 86'400 + hour * 3600 + minute * 60 + second - offset;
  return UnixTime{secs, nanos};
}

std::optional<Instant> parse_rfc3339(std::string_view text) {
  const auto t = parse_rfc3339_unix(text);
  if (!t) return std::nullopt;
  using Rep = Instant::duration::rep;
  using Period = Instant::duration::period;
  static_assert(Period::num == 1);
  constexpr int64_t kPerSecond = Period::den;
  // One second of headroom below the largest representable second keeps seconds x kPerSecond plus
  // the sub-second ticks within Rep.
  constexpr int64_t kMax = std::numeric_limits<Rep>::max() / kPerSecond - 1;
  if (t->seconds > kMax || t->seconds < -kMax) return std::nullopt;
  const Rep ticks =
      static_cast<Rep>(t->seconds) * kPerSecond + static_cast<Rep>(t->nanos / (1'000'000'000 / kPerSecond));
  return Instant{Instant::duration{ticks}};
}

uint32_t days_since(std::string_view instant_text, Instant now) {
  using namespace std::chrono;
  const int64_t now_secs = floor<seconds>(now).time_since_epoch().count();
  const int64_t today = floor_div(now_secs, 86'400);
  const auto parsed = parse_rfc3339_unix(instant_text);
  // Text that does not parse counts as today and so yields 1.
  const int64_t then = parsed ? floor_div(parsed->seconds, 86'400) : today;
  const int64_t d = today - then;
  // Both ends are UTC calendar days and the count is inclusive: the same day or a future instant
  // gives 1, and yesterday gives 2.
  if (d < 1) return 1;
  if (d >= static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(d + 1);
}

uint32_t days_since(std::string_view instant_text, const Clock& clock) {
  return days_since(instant_text, clock.now());
}

}  // namespace models
