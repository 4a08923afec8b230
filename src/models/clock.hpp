#pragma once

#include <chrono>
#include <ctime>

namespace models {

using Instant = std::chrono::system_clock::time_point;

// The one way logic learns the time, so tests can move it at will.
class Clock {
 public:
  virtual ~Clock() = default;
  // The current instant (UTC).
  virtual Instant now() const = 0;
  // Local wall-clock time of an instant; the real clock goes through
  // localtime_r, so the TZ variable decides the zone.
  virtual std::tm local_time(Instant at) const;
};

class SystemClock final : public Clock {
 public:
  Instant now() const override;
};

// The process-wide real clock.
const Clock& system_clock();

}  // namespace models
