/*
 * Pins down how free-form Indonesian and English scheduling messages become calendar actions,
 * using a fake clock and a fixed time zone. A helper trims a message and passes both the trimmed
 * text and its lowercase form to detect_calendar_action. event_of then narrows the result to a
 * CreateCalendarEvent. Table-driven cases cover natural phrases, duration clamping, messages that
 * yield help or the app instead of an event, the pipe-separated structured form, and the token
 * parsers for times and dates. Two Berlin tests check how local times skipped or repeated at
 * daylight-saving changes map to UTC.
 */
#include "abilities/calendar_phrases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "abilities/desktop_print.hpp"
#include "support/fake_clock.hpp"
#include "text/text.hpp"

namespace {

using abilities::CalendarHelp;
using abilities::ClockTime;
using abilities::ComputerControlAction;
using abilities::CreateCalendarEvent;
using abilities::OpenCalendarApp;
using testing_support::FakeClock;
using testing_support::ScopedTimeZone;

// Prepares the input the way the detector expects it: phrase matching can use the lowercase copy
// while anything shown to the user is taken from the trimmed original.
std::optional<ComputerControlAction> detect(const std::string& message, const models::Clock& clock) {
  const std::string t(text::trim(message));
  return abilities::detect_calendar_action(t, text::to_lower(t), clock);
}

// The event the message becomes; fails the test when it is something else.
CreateCalendarEvent event_of(const std::string& message, const models::Clock& clock) {
  const auto action = detect(message, clock);
  // Returning a default event after ADD_FAILURE lets the loop go on and report the remaining
  // cases, though the field checks on that empty event then fail as well.
  if (!action || !std::holds_alternative<CreateCalendarEvent>(*action)) {
    ADD_FAILURE() << "no event for: " << message;
    return {};
  }
  return std::get<CreateCalendarEvent>(*action);
}

class JakartaCalendar : public ::testing::Test {
 protected:
  ScopedTimeZone zone{"Asia/Jakarta"};
  // 03:00 UTC plus seven hours is 10:00 local. A bare hour at or before 10:05 therefore rolls to
  // tomorrow, and later ones stay today.
  FakeClock clock{FakeClock::utc("2026-04-06T03:00:00")};  // Monday 10:00 in Jakarta (UTC+7)
};

// Starts are given in UTC, which is local time minus seven hours. For example, "besok jam 7 malam"
// is 19:00 on 7 April in Jakarta, which is 12:00 UTC. "lusa jam 9" is 09:00 on 8 April, which is
// 02:00 UTC.
TEST_F(JakartaCalendar, NaturalPhrasesBecomeEvents) {
  // Without a stated length an event lasts 60 minutes. Without a keyword or usable quoted title it
  // gets the fixed fallback title. An unclosed quote or a blank quoted title falls back to the
  // keyword title or the default.
  struct Case {
    std::string message, start_utc;
    long long minutes;
    std::string title;
  } cases[] = {
      // Night wins over the "am" that the final "jam" implies.
      {"jadwalkan meeting besok jam 7 malam selama 2 jam", "2026-04-07T12:00:00", 120, "Meeting"},
      {"ingatkan aku besok jam 12 siang", "2026-04-07T05:00:00", 60, "Reminder"},
      {"jadwal rapat besok jam 12 malam", "2026-04-07T05:00:00", 60, "Rapat"},  // night adds 12 only below 12
      {"buat jadwal besok 12 am", "2026-04-06T17:00:00", 60, "Jadwal dari Tavizo"},
      {"buat jadwal besok 12:00 selama 1 jam", "2026-04-06T17:00:00", 60, "Jadwal dari Tavizo"},
      {"jadwal rapat dengan Amir besok jam 12", "2026-04-06T17:00:00", 60, "Rapat"},  // " am" of "Amir"
      {"add meeting tomorrow afternoon at 3", "2026-04-07T08:00:00", 60, "Meeting"},  // afternoon holds "noon"
      {"jadwal rapat jam 8", "2026-04-07T01:00:00", 60, "Rapat"},                     // passed today: tomorrow
      {"jadwal rapat hari ini jam 8", "2026-04-07T01:00:00", 60, "Rapat"},
      {"jadwal rapat 01/12/2025 jam 8", "2025-12-01T01:00:00", 60, "Rapat"},  // a date stays, even in the past
      {"jadwal rapat jam 10:04", "2026-04-07T03:04:00", 60, "Rapat"},         // not later than now + 5 min
      {"jadwal rapat jam 10:05", "2026-04-07T03:05:00", 60, "Rapat"},         // equal counts as not later
      {"jadwal rapat jam 10:06", "2026-04-06T03:06:00", 60, "Rapat"},
      {"jadwal rapat lusa jam 9", "2026-04-08T02:00:00", 60, "Rapat"},
      {"rapat 3 orang jadwalkan jam 10", "2026-04-06T20:00:00", 60, "Rapat"},  // the first number read wins: 03:00
      {"buat jadwal \"Ngopi bareng\" besok jam 10", "2026-04-07T03:00:00", 60, "Ngopi bareng"},
      {"buat jadwal \"Ngopi bareng besok jam 10", "2026-04-07T03:00:00", 60, "Jadwal dari Tavizo"},
      {"buat jadwal rapat \"  \" besok jam 10", "2026-04-07T03:00:00", 60, "Rapat"},
      {"schedule gym 2026-04-10 at 6 pm", "2026-04-10T11:00:00", 60, "Olahraga"},
      {"jadwal dokter besok pukul 09.30 pagi", "2026-04-07T02:30:00", 60, "Janji Dokter"},
  };
  // Each failure message carries the input, so the failing phrase can be told apart among the
  // cases.
  for (const auto& c : cases) {
    const CreateCalendarEvent e = event_of(c.message, clock);
    EXPECT_EQ(e.start, FakeClock::utc(c.start_utc)) << c.message;
    EXPECT_EQ(e.duration_minutes, c.minutes) << c.message;
    EXPECT_EQ(e.title, c.title) << c.message;
  }
}

// Only a whole number directly followed by a unit word counts, so "1.5 jam" and "30m" keep the
// default 60. Results are clamped to 5..1440, so 3 minutes becomes 5 and 30 hours (1800) becomes
// 1440. A 17-digit hour count still clamps to 1440, while a 20-digit minute count, too large for
// long long, leaves the default 60. When several numbers appear, the one followed by a unit word
// wins.
TEST_F(JakartaCalendar, DurationsAreWholeNumbersWithAUnitWordClamped) {
  struct Case {
    std::string tail;
    long long minutes;
  } cases[] = {
      {"90 menit", 90},
      {"1.5 jam", 60},
      {"30m", 60},
      {"3 menit", 5},
      {"30 jam", 1440},
      {"2 hours", 120},
      {"45 min", 45},
      {"(15 mnt)", 15},
      {"0 jam", 5},
      {"99999999999999999 jam", 1440},
      {"99999999999999999999 menit", 60},
      {"5 orang 20 minutes", 20},
  };
  // Every tail follows the same prefix with a fixed hour, so only the duration differs between
  // cases.
  for (const auto& c : cases) {
    EXPECT_EQ(event_of("buat rapat besok jam 9 selama " + c.tail, clock).duration_minutes, c.minutes) << c.tail;
  }
}

// Messages that look like calendar or note requests but carry no usable time yield CalendarHelp.
// nullopt means the detector does not claim the message at all. Matching works on substrings, so
// "ical", "add" and "at " inside other words still claim a message.
TEST_F(JakartaCalendar, ClaimedRequestsWithoutAnEventGiveHelpOrTheApp) {
  struct Case {
    std::string message;
    std::optional<ComputerControlAction> result;
  } cases[] = {
      {"buat jadwal rapat besok", CalendarHelp{}},  // no clock time
      {"jadwal besok jam tujuh", CalendarHelp{}},   // numbers in words are not read
      {"buatkan catatan besok beli susu", CalendarHelp{}},
      {"buka kalender", OpenCalendarApp{}},
      {"kalender", CalendarHelp{}},
      {"this is critical", CalendarHelp{}},               // "ical" inside another word
      {"open my address book tomorrow", CalendarHelp{}},  // "add" inside "address"
      {"catat beli susu besok", std::nullopt},
      {"halo apa kabar", std::nullopt},
      {"buatkan kopi", std::nullopt},  // a create verb alone claims nothing
      {"buat kopi", CalendarHelp{}},   // ... but "at " occurs in "buat kopi"
  };
  // Comparing whole optionals checks both whether the message was claimed and which alternative
  // was chosen.
  for (const auto& c : cases) EXPECT_EQ(detect(c.message, clock), c.result) << c.message;
}

// The structured form is title, pipe, local date-time, then an optional pipe and minutes. A
// duration of 0 or below leaves 60, and other values are clamped to 5..1440. Fields after the
// third are ignored. Surrounding quotes of either kind are stripped from the title, and an empty
// field between two pipes is skipped.
TEST_F(JakartaCalendar, StructuredForm) {
  struct Case {
    std::string text, start_utc;
    long long minutes;
    std::string title;
  } cases[] = {
      {"Demo | 2026-04-07T09:30 | 45", "2026-04-07T02:30:00", 45, "Demo"},
      {"Demo | 07/04/2026 09:30", "2026-04-07T02:30:00", 60, "Demo"},
      {"Demo | 2026-04-07 09:30 | 0", "2026-04-07T02:30:00", 60, "Demo"},
      {"Demo | 2026-04-07 09:30 | 3", "2026-04-07T02:30:00", 5, "Demo"},
      {"Demo | 2026-04-07 09:30 | 2000", "2026-04-07T02:30:00", 1440, "Demo"},
      {"Demo | 2026-04-07 09:30 | -5", "2026-04-07T02:30:00", 60, "Demo"},
      {"Demo | 2026-04-07 09:30 | 30 | extra", "2026-04-07T02:30:00", 30, "Demo"},
      {"\"Demo\" | 2026-04-07 09:30", "2026-04-07T02:30:00", 60, "Demo"},
      {"'Rapat \"Q2\"' || 2026/4/7 9:05", "2026-04-07T02:05:00", 60, "Rapat \"Q2\""},
  };
  for (const auto& c : cases) {
    const auto e = abilities::parse_structured_calendar_event(c.text, clock);
    ASSERT_TRUE(e) << c.text;
    EXPECT_EQ(e->start, FakeClock::utc(c.start_utc)) << c.text;
    EXPECT_EQ(e->duration_minutes, c.minutes) << c.text;
    EXPECT_EQ(e->title, c.title) << c.text;
  }
  // Refused: a relative word in place of a date, a missing date, an empty quoted title, seconds, a
  // UTC offset, a day the month lacks, and hour 24.
  for (const char* bad : {"Demo | besok 09:30", "Demo", "\"\" | 2026-04-07 09:30", "Demo | 2026-04-07 09:30:00",
                          "Demo | 2026-04-07 09:30+07:00", "Demo | 2026-02-30 09:30", "Demo | 2026-04-07 24:00",
                          // dates an instant cannot hold
                          "Demo | 0026-03-29 02:30", "Demo | 9999-12-31 23:59"}) {
    EXPECT_FALSE(abilities::parse_structured_calendar_event(bad, clock)) << bad;
  }
}

// A token is hour and minute separated by ':' or '.', a bare hour, or four digits read as HHMM.
// Three or five digits, seconds, a missing part, hour 24, minute 60 and any letters are refused. A
// leading plus sign on either part is accepted, as in "+7:+05".
TEST(CalendarTokens, HourMinuteTokens) {
  struct Case {
    std::string token;
    std::optional<ClockTime> time;
  } cases[] = {
      {"9:30", ClockTime{9, 30}}, {"09.30", ClockTime{9, 30}}, {"7:5", ClockTime{7, 5}}, {"+7:+05", ClockTime{7, 5}},
      {"9", ClockTime{9, 0}},     {"0930", ClockTime{9, 30}},  {"23", ClockTime{23, 0}}, {"10:30:00", std::nullopt},
      {"24:00", std::nullopt},    {"7:", std::nullopt},        {":30", std::nullopt},    {"930", std::nullopt},
      {"12345", std::nullopt},    {"24", std::nullopt},        {"2360", std::nullopt},   {"", std::nullopt},
      {"7pm", std::nullopt},      {"p.m.", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(abilities::parse_hour_minute_token(c.token), c.time) << c.token;
  // Punctuation around a token is stripped. A token with letters attached, such as "7pm" or
  // "9pagi", is not read, so the second text yields nothing.
  EXPECT_EQ(abilities::parse_time_from_text("rapat (jam 09:15), ok"), (ClockTime{9, 15}));
  EXPECT_EQ(abilities::parse_time_from_text("at 7pm 9pagi"), std::nullopt);
}

// Dates are read as year-month-day or day-month-year with '-' or '/', and an invalid date is
// passed over for the next one. 29 February 2026 does not exist, so the 2028 date is returned,
// while a five-digit year and month 13 leave nothing.
TEST(CalendarTokens, DatesInText) {
  using std::chrono::year_month_day;
  using namespace std::chrono_literals;
  EXPECT_EQ(abilities::parse_date_from_text("rapat 2026-04-07 jam 9"), year_month_day{2026y / 4 / 7});
  EXPECT_EQ(abilities::parse_date_from_text("rapat (7/4/2026)."), year_month_day{2026y / 4 / 7});
  EXPECT_EQ(abilities::parse_date_from_text("01-12-2025"), year_month_day{2025y / 12 / 1});
  EXPECT_EQ(abilities::parse_date_from_text("2026/02/29 2028/02/29"), year_month_day{2028y / 2 / 29});
  EXPECT_EQ(abilities::parse_date_from_text("12345-01-01 2026-13-01 besok"), std::nullopt);
}

// Europe/Berlin sets its clocks forward on 2026-03-29 (02:00 -> 03:00) and
// back on 2026-10-25 (03:00 -> 02:00).
TEST(CalendarTimeZone, SkippedAndRepeatedLocalTimes) {
  // With the clock on 1 March, both change dates lie ahead, so no date is rolled forward here.
  ScopedTimeZone zone("Europe/Berlin");
  FakeClock clock(FakeClock::utc("2026-03-01T09:00:00"));
  using namespace std::chrono_literals;

  // 02:30 on 29 March does not exist in Berlin. The structured form refuses it, and the natural
  // form falls back to help instead of an event.
  EXPECT_FALSE(abilities::parse_structured_calendar_event("Demo | 2026-03-29 02:30", clock));
  EXPECT_EQ(detect("jadwal rapat 2026-03-29 jam 02:30", clock), (std::optional<ComputerControlAction>(CalendarHelp{})));

  // 02:30 on 25 October occurs twice, at 00:30 UTC and at 01:30 UTC.
  const auto repeated = abilities::parse_structured_calendar_event("Demo | 2026-10-25 02:30", clock);
  ASSERT_TRUE(repeated);
  EXPECT_EQ(repeated->start, FakeClock::utc("2026-10-25T00:30:00"));  // the earlier of the two

  // Around the gap, 03:00 is already CEST (UTC+2) and 01:59 is still CET (UTC+1).
  const auto summer = abilities::parse_structured_calendar_event("Demo | 2026-03-29 03:00", clock);
  ASSERT_TRUE(summer);
  EXPECT_EQ(summer->start, FakeClock::utc("2026-03-29T01:00:00"));
  const auto winter = abilities::parse_structured_calendar_event("Demo | 2026-03-29 01:59", clock);
  ASSERT_TRUE(winter);
  EXPECT_EQ(winter->start, FakeClock::utc("2026-03-29T00:59:00"));

  // 03:00 on 25 October falls after the repeated hour and is already CET, so it is 02:00 UTC.
  abilities::LocalDateTime local{2026y / 10 / 25, 3, 0, 0};
  EXPECT_EQ(abilities::local_to_utc(local, clock), FakeClock::utc("2026-10-25T02:00:00"));
}

// From Saturday 21:00, 09:00 has passed today, so the event moves to Sunday. The offset is taken
// for Sunday's date (UTC+2), not carried over from Saturday's UTC+1, which would have given 08:00
// UTC.
TEST(CalendarTimeZone, RollForwardKeepsTheWallClockAcrossAChange) {
  ScopedTimeZone zone("Europe/Berlin");
  FakeClock clock(FakeClock::utc("2026-03-28T20:00:00"));  // Saturday 21:00 CET
  const CreateCalendarEvent e = event_of("jadwal rapat jam 9", clock);
  EXPECT_EQ(e.start, FakeClock::utc("2026-03-29T07:00:00"));  // Sunday 09:00 CEST
}

}  // namespace
