#pragma once

#include <chrono>
#include <string_view>

#include "models/clock.hpp"

namespace testing_support {

// A clock that stands still until a test moves it. Local time still goes
// through localtime_r, so tests choose the zone with TZ (see ScopedTimeZone).
class FakeClock final : public models::Clock {
 public:
  explicit FakeClock(models::Instant start = from_unix(1'767'225'600));  // 2026-01-01T00:00:00Z
  models::Instant now() const override { return now_; }
  void set(models::Instant at) { now_ = at; }
  void advance(std::chrono::system_clock::duration by) { now_ += by; }
  // Parses "YYYY-MM-DDTHH:MM:SS" as UTC; aborts the test on bad input.
  void set_utc(std::string_view text);
  static models::Instant from_unix(long long seconds);
  static models::Instant utc(std::string_view text);

 private:
  models::Instant now_;
};

// Sets TZ for the life of the object and restores the old value.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_old_ = false;
  std::string_view old_;
  char old_buf_[128] = {};
};

}  // namespace testing_support
