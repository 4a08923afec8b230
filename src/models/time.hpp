#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/clock.hpp"

namespace models {

// RFC 3339 in UTC as every stored instant is written: "2026-01-01T08:30:00+00:00",
// with ".123", ".123456" or ".123456789" only when the second has a fraction
// (the fewest of those that keep every non-zero digit). Never the letter Z.
std::string format_iso(Instant at);
std::string now_iso(const Clock& clock);

// Seconds since 1970-01-01T00:00:00Z plus nanoseconds, for any RFC 3339 text
// (years 0000 to 9999), even outside the range of Instant.
struct UnixTime {
  int64_t seconds = 0;
  uint32_t nanos = 0;  // 0 .. 999'999'999
};

// Reads "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)" (T/Z in either case)
// with any offset; nothing before or after. nullopt when it does not parse.
std::optional<UnixTime> parse_rfc3339_unix(std::string_view text);
// The same as an Instant; nullopt also when the instant is outside Instant's range.
std::optional<Instant> parse_rfc3339(std::string_view text);

// Whole UTC calendar days from the instant's day to today's, plus one; at
// least 1. An unparsable text counts as today.
uint32_t days_since(std::string_view instant_text, Instant now);
uint32_t days_since(std::string_view instant_text, const Clock& clock);

}  // namespace models
