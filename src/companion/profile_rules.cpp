#include "companion/profile_rules.hpp"

#include <charconv>
#include <chrono>
#include <limits>

#include <fmt/format.h>

namespace companion {

namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;
using std::chrono::sys_days;

bool digits(std::string_view s, size_t pos, size_t count, int& out) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// Clamp-free conversion that refuses instants outside what the clock type holds.
constexpr int64_t kMaxAbsSeconds = std::numeric_limits<int64_t>::max() / 1'000'000'000 - 1;

}  // namespace

std::optional<models::Instant> parse_instant(std::string_view s) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) ||
      s[7] != '-' || !digits(s, 8, 2, day)) {
    return std::nullopt;
  }
  const char t = s[10];
  if (t != 'T' && t != 't' && t != ' ') return std::nullopt;
  if (!digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
      !digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  size_t pos = 19;
  int64_t frac_ns = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    const size_t start = pos;
    int64_t scale = 100'000'000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      frac_ns += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  if (pos >= s.size()) return std::nullopt;
  int64_t offset_seconds = 0;
  if (s[pos] == 'Z' || s[pos] == 'z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int oh = 0, om = 0;
    if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !digits(s, pos + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset_seconds = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year{year},
                                        std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return std::nullopt;
  // A leap second reads as the last nanosecond before the next minute.
  if (second == 60) {
    second = 59;
    frac_ns = 999'999'999;
  }
  const int64_t days = sys_days(ymd).time_since_epoch().count();
  const int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second - offset_seconds;
  if (secs > kMaxAbsSeconds || secs < -kMaxAbsSeconds) return std::nullopt;
  return models::Instant(std::chrono::duration_cast<models::Instant::duration>(
      seconds(secs) + nanoseconds(frac_ns)));
}

std::string format_instant(models::Instant at) {
  const auto ns_total = std::chrono::duration_cast<nanoseconds>(at.time_since_epoch()).count();
  int64_t secs = ns_total / 1'000'000'000;
  int64_t frac = ns_total % 1'000'000'000;
  if (frac < 0) {
    frac += 1'000'000'000;
    --secs;
  }
  int64_t days = secs / 86400;
  int64_t rem = secs % 86400;
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  const std::chrono::year_month_day ymd{sys_days{std::chrono::days{days}}};
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                rem / 3600, (rem / 60) % 60, rem % 60);
  if (frac != 0) {
    if (frac % 1'000'000 == 0) {
      out += fmt::format(".{:03}", frac / 1'000'000);
    } else if (frac % 1'000 == 0) {
      out += fmt::format(".{:06}", frac / 1'000);
    } else {
      out += fmt::format(".{:09}", frac);
    }
  }
  out += "+00:00";
  return out;
}

models::Instant plus_seconds(models::Instant at, int64_t secs) {
  using Rep = models::Instant::duration::rep;
  using Period = models::Instant::duration::period;
  // Ticks per second of the clock type, then a saturating add so that far-off
  // instants never wrap around.
  constexpr __int128 kTicksPerSecond = static_cast<__int128>(Period::den) / Period::num;
  const __int128 sum = static_cast<__int128>(at.time_since_epoch().count()) +
                       static_cast<__int128>(secs) * kTicksPerSecond;
  const __int128 lo = std::numeric_limits<Rep>::min();
  const __int128 hi = std::numeric_limits<Rep>::max();
  const __int128 clamped = sum < lo ? lo : (sum > hi ? hi : sum);
  return models::Instant(models::Instant::duration(static_cast<Rep>(clamped)));
}

int64_t whole_seconds_between(models::Instant from, models::Instant to) {
  using Period = models::Instant::duration::period;
  constexpr __int128 kTicksPerSecond = static_cast<__int128>(Period::den) / Period::num;
  // The difference of two extreme instants does not fit the clock's own type.
  const __int128 diff = static_cast<__int128>(to.time_since_epoch().count()) -
                        static_cast<__int128>(from.time_since_epoch().count());
  return static_cast<int64_t>(diff / kTicksPerSecond);  // truncates toward zero
}

int64_t utc_day_number(models::Instant at) {
  return std::chrono::floor<std::chrono::days>(at).time_since_epoch().count();
}

std::optional<int64_t> activity_length_seconds(std::string_view activity_state) {
  if (activity_state == "feeding") return kFeedingSeconds;
  if (activity_state == "resting") return kRestingSeconds;
  if (activity_state == "forced_sleep") return kForcedSleepSeconds;
  return std::nullopt;
}

std::string bound_future_instant(const std::string& instant, models::Instant now,
                                 int64_t max_ahead_seconds) {
  const auto at = parse_instant(instant);
  if (!at) return instant;
  const auto limit = plus_seconds(now, max_ahead_seconds);
  if (*at > limit) return format_instant(limit);
  return instant;
}

void bound_profile_instants(models::VoxaProfile& p, models::Instant now) {
  if (const auto length = activity_length_seconds(p.activity_state)) {
    p.activity_until = bound_future_instant(p.activity_until, now, *length);
  }
  p.feed_cooldown_until = bound_future_instant(p.feed_cooldown_until, now, kFeedCooldownSeconds);
  p.rest_cooldown_until = bound_future_instant(p.rest_cooldown_until, now, kRestCooldownSeconds);
}

}  // namespace companion

namespace db {

int64_t seconds_until(std::string_view instant, models::Instant now) {
  const auto at = companion::parse_instant(instant);
  if (!at) return 0;
  const int64_t secs = companion::whole_seconds_between(now, *at);
  return secs < 1 ? 0 : secs;
}

}  // namespace db
