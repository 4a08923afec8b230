/*
 * Checks the fixed chat lines shown while the companion is busy or too hungry to answer, and the
 * remaining-time calculation behind them. The templates below hold the expected Indonesian and
 * English sentences. fill substitutes the user name and a time phrase, so each case compares whole
 * lines. busy_remaining_seconds is tested on its own against a FakeClock fixed at a UTC instant,
 * with activity_until strings in several offsets and forms.
 */
#include "companion/busy_lines.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/fake_clock.hpp"

namespace {

using companion::busy_state_line;
using companion::hungry_state_line;
using companion::LineVariant;
using testing_support::FakeClock;

constexpr const char* kFeedingId =
    "Aku masih makan dulu, {}. Aku belum bisa jawab pertanyaan dulu. Kasih aku sekitar {}, habis "
    "itu kita ngobrol lagi.";
constexpr const char* kFeedingEn =
    "I am still eating now, {}. I cannot answer properly yet. Give me about {}, then I can chat "
    "again.";
constexpr const char* kRestingId =
    "Aku masih mode istirahat recharge, {}. Aku belum bisa jawab pertanyaan dulu. Aku balik "
    "sekitar {}.";
constexpr const char* kRestingEn =
    "I am still recharging in rest mode, {}. I cannot answer properly yet. I will be back in about "
    "{}.";
constexpr const char* kSleepId =
    "Energi aku habis, {}. Aku belum bisa jawab pertanyaan sekarang karena harus tidur. Aku bangun "
    "sekitar {}.";
constexpr const char* kSleepEn =
    "My energy is depleted, {}. I cannot answer questions now because I must sleep. I will wake in "
    "about {}.";

// Sets only language, user name and kesto_name; the name defaults to Tavizo.
models::AppConfig config(const char* language, std::optional<std::string> user, std::string name = "Tavizo") {
  models::AppConfig c;
  c.language = language;
  c.user_name = std::move(user);
  c.kesto_name = std::move(name);
  return c;
}

std::string fill(const char* tmpl, const std::string& a, const std::string& b) {
  // fmt::runtime lets the templates be plain runtime strings instead of formats checked at compile
  // time.
  return fmt::format(fmt::runtime(tmpl), a, b);
}

TEST(BusyStateLine, ActivitiesLanguagesAndRemainingTime) {
  struct Case {
    const char* language;
    const char* activity;
    uint32_t seconds;
    const char* tmpl;
    const char* eta;
    const char* emotion;
  };
  // The time phrase counts minutes rounded up, so 45 s is 1 menit, 140 s is 3 menit and 61 s is 2
  // menit, with the singular minute at exactly 60 s. Zero seconds gives sebentar or a moment
  // instead of a count. Feeding lines carry happy and the others sleepy.
  const Case cases[] = {
      {"id", "feeding", 45, kFeedingId, "1 menit", "happy"},
      {"id", "feeding", 0, kFeedingId, "sebentar", "happy"},
      {"en", "feeding", 150, kFeedingEn, "3 minutes", "happy"},
      {"id", "resting", 140, kRestingId, "3 menit", "sleepy"},
      {"en", "resting", 60, kRestingEn, "1 minute", "sleepy"},
      {"id", "forced_sleep", 200, kSleepId, "4 menit", "sleepy"},
      {"en", "forced_sleep", 0, kSleepEn, "a moment", "sleepy"},
      // Exact comparison: any other text is told as forced sleep.
      {"en", "Feeding", 30, kSleepEn, "1 minute", "sleepy"},
      {"id", "idle", 61, kSleepId, "2 menit", "sleepy"},
      {"id", "", 0, kSleepId, "sebentar", "sleepy"},
  };
  for (const auto& c : cases) {
    const LineVariant got = busy_state_line(config(c.language, "Rina"), c.activity, c.seconds);
    EXPECT_EQ(got.text, fill(c.tmpl, "Rina", c.eta)) << c.activity << " " << c.seconds;
    EXPECT_EQ(got.emotion, c.emotion);
  }
  // Without a user name the line addresses friend in English and teman in Indonesian.
  EXPECT_EQ(busy_state_line(config("en", std::nullopt), "resting", 10).text, fill(kRestingEn, "friend", "1 minute"));
  EXPECT_EQ(busy_state_line(config("id", std::nullopt), "resting", 10).text, fill(kRestingId, "teman", "1 menit"));
}

TEST(HungryStateLine, BothLanguages) {
  EXPECT_EQ(hungry_state_line(config("id", std::nullopt), 3),
            (LineVariant{"Cadangan makan aku tinggal sedikit banget (3/100), teman. Tavizo belum bisa "
                         "jawab pertanyaan dengan baik sebelum di-feed. Tolong klik Feed dulu ya, "
                         "habis itu aku lanjut.",
                         "worried"}));
  // The companion name is trimmed before use, and the English line does not mention it at all.
  EXPECT_EQ(hungry_state_line(config("id", "Rina", "  Momo  "), 0).text,
            "Cadangan makan aku tinggal sedikit banget (0/100), Rina. Momo belum bisa jawab "
            "pertanyaan dengan baik sebelum di-feed. Tolong klik Feed dulu ya, habis itu aku lanjut.");
  EXPECT_EQ(hungry_state_line(config("en", std::nullopt, "Momo"), 3),
            (LineVariant{"My food reserve is very low now (3/100), friend. I cannot answer properly "
                         "before a feed. Please press Feed first, then I will continue.",
                         "worried"}));
}

TEST(BusyRemainingSeconds, WholeSecondsBoundedByActivity) {
  FakeClock clock(FakeClock::utc("2026-03-01T10:00:00"));
  struct Case {
    const char* activity;
    const char* until;
    uint32_t want;
  };
  // Remaining time is in whole seconds with fractions dropped, so 45.900 s gives 45, and a past,
  // empty or unparseable end gives 0. Ends too far ahead are cut to the activity's length: 60 s
  // feeding, 140 s resting, 200 s forced sleep. Offsets are applied first, so 11:03:20+01:00 is
  // 200 s away and kept, while 11:05:00+01:00 is 300 s away and cut to 200. Dancing gets its full
  // 600 s here.
  const Case cases[] = {
      {"feeding", "2026-03-01T10:00:45+00:00", 45},
      {"feeding", "2026-03-01T10:00:45.900+00:00", 45},
      {"resting", "2026-03-01T10:02:20+00:00", 140},
      {"forced_sleep", "2026-03-01T10:03:00+00:00", 180},
      {"feeding", "2026-03-01T09:59:00+00:00", 0},  // past
      {"feeding", "", 0},
      {"feeding", "soon", 0},
      // A clock that jumped back: no longer than the activity itself.
      {"feeding", "2026-03-01T15:00:00+00:00", 60},
      {"resting", "2027-01-01T00:00:00+00:00", 140},
      {"forced_sleep", "2026-03-01T11:03:20+01:00", 200},
      {"forced_sleep", "2026-03-01T11:05:00+01:00", 200},
      {"dancing", "2026-03-01T10:10:00+00:00", 600},
  };
  for (const auto& c : cases) {
    models::VoxaProfile p;
    p.activity_state = c.activity;
    p.activity_until = c.until;
    EXPECT_EQ(companion::busy_remaining_seconds(p, clock), c.want) << c.activity << " " << c.until;
  }
}

}  // namespace
