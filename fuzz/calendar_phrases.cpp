// A chat message as the desktop-action recogniser reads it, calendar phrases
// and the structured "title | datetime | minutes" form above all. The local
// zone has daylight-saving changes, so skipped and repeated wall-clock times
// are reachable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <variant>

#include "abilities/calendar_phrases.hpp"
#include "abilities/desktop_recognizer.hpp"
#include "check.hpp"
#include "text/text.hpp"

namespace {

class StillClock final : public models::Clock {
 public:
  models::Instant now() const override { return models::Instant(std::chrono::seconds(1'774'742'400)); }  // 2026-03-29
};

void check_event(const abilities::CreateCalendarEvent& event) {
  FUZZ_CHECK(event.duration_minutes >= 5 && event.duration_minutes <= 1440);
  FUZZ_CHECK(event.start.time_since_epoch() % std::chrono::seconds(1) == std::chrono::seconds(0));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const StillClock clock;

  if (auto action = abilities::detect_computer_control_action(text, {}, clock)) {
    if (const auto* event = std::get_if<abilities::CreateCalendarEvent>(&*action)) check_event(*event);
  }
  if (auto event = abilities::parse_structured_calendar_event(text, clock)) {
    check_event(*event);
    FUZZ_CHECK(!event->title.empty());
  } else {
    FUZZ_CHECK(!event.error().text.empty());
  }
  if (auto time = abilities::parse_time_from_text(text)) {
    FUZZ_CHECK(time->hour >= 0 && time->hour <= 23 && time->minute >= 0 && time->minute <= 59);
  }
  if (auto date = abilities::parse_date_from_text(text)) FUZZ_CHECK(date->ok());
  return 0;
}
