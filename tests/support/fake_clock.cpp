/*
 * Implements the still test clock and the time-zone guard. Text instants are read as UTC through
 * timegm, and ScopedTimeZone swaps TZ and calls tzset so local-time conversions follow it.
 */
#include "support/fake_clock.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace testing_support {

FakeClock::FakeClock(models::Instant start) : now_(start) {}

models::Instant FakeClock::from_unix(long long seconds) {
  return models::Instant{std::chrono::seconds{seconds}};
}

models::Instant FakeClock::utc(std::string_view text) {
  std::tm tm{};
  const std::string s(text);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  // Fewer than six parsed fields fails the test and answers a default instant.
  if (std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &se) != 6) {
    ADD_FAILURE() << "bad test instant: " << s;
    return {};
  }
  // std::tm counts years from 1900 and months from zero.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  return from_unix(static_cast<long long>(timegm(&tm)));
}

void FakeClock::set_utc(std::string_view text) {
  now_ = utc(text);
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  if (const char* old = std::getenv("TZ")) {
    had_old_ = true;
    // Copied because the setenv below may overwrite getenv's string; at most 127 bytes, so the
    // zeroed buffer stays terminated.
    std::strncpy(old_buf_, old, sizeof old_buf_ - 1);
    old_ = old_buf_;
  }
  setenv("TZ", tz, 1);
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (had_old_) {
    setenv("TZ", old_buf_, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace testing_support
