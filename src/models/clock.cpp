/*
 * Supplies the real clock: now() reads the system clock, local_time converts through localtime_r,
 * and system_clock() returns one static instance.
 */
#include "models/clock.hpp"

namespace models {

std::tm Clock::local_time(Instant at) const {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

Instant SystemClock::now() const {
  return std::chrono::system_clock::now();
}

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace models
