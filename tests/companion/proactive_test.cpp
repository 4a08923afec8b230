/*
 * Tests the proactive companion lines and the command that picks one and stores it. Pure helpers
 * are driven through a fake clock and hand-built profiles and configs: the cooldown check, the
 * wake-up line, milestone celebrations, and wellness breaks. The ProactiveEvent fixture then runs
 * generate_proactive_event on a temporary database that starts from a settled profile. Each test
 * checks the returned payload, the stored profile and the messages table after one or more runs.
 * Several tests advance the clock between runs, because a two-minute quiet period follows every
 * spoken line.
 */
#include "companion/proactive.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "companion/habits.hpp"
#include "companion/proactive_lines.hpp"
#include "db/messages.hpp"
#include "db/profile.hpp"
#include "db/settings.hpp"
#include "models/time.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_db.hpp"

namespace {

using companion::cooldown_passed;
using companion::ProactiveCandidate;
using testing_support::FakeClock;
using testing_support::ScopedTimeZone;
using testing_support::TempDb;
using namespace std::chrono_literals;

// Builds a finished-onboarding config, with "Rina" as the default user and "Kiko" as the companion
// name; passing std::nullopt for the user exercises the nameless wording.
models::AppConfig config(const char* language, std::optional<std::string> user = "Rina") {
  models::AppConfig c;
  c.language = language;
  c.user_name = std::move(user);
  c.kesto_name = "Kiko";
  c.onboarding_completed = true;
  return c;
}

std::string iso(models::Instant at) {
  return models::format_iso(at);
}

// ---- cooldown ----

TEST(CooldownPassed, WholeMinutesSinceTheStamp) {
  // FakeClock::utc reads the text as a UTC wall time, so every stamp below is measured against
  // 12:00:00 UTC.
  FakeClock clock(FakeClock::utc("2026-02-01T12:00:00"));
  const auto now = clock.now();
  struct Case {
    std::string stamp;
    int64_t minutes;
    bool want;
  };
  // Only whole elapsed minutes count: 119 s is 1 minute and fails a 2-minute cooldown, 120 s
  // passes, and 120 s minus 1 ms falls back to 1 minute. An empty or unparsable stamp always
  // passes, and so does a zero-minute cooldown.
  const std::vector<Case> cases = {
      {"", 2, true},
      {"not a time", 2, true},
      {iso(now - 119s), 2, false},
      {iso(now - 120s), 2, true},
      {iso(now - 120s + 1ms), 2, false},
      {iso(now - 30s), 0, true},
      {"2026-02-01T13:58:00+02:00", 2, true},  // 11:58 UTC
      {"2026-02-01T13:58:01+02:00", 2, false},
      {"0001-01-01T00:00:00+00:00", 75, true},  // far outside the instant range
      {iso(now - 75min), 75, true},
      {iso(now - 74min - 59s), 75, false},
      // A stamp in the future counts as now: not passed, but no negative surprise.
      {iso(now + 5h), 2, false},
      {iso(now + 5h), 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cooldown_passed(c.stamp, c.minutes, clock), c.want) << c.stamp << " " << c.minutes;
  }
}

// With no user name the English line says "friend" in place of a name.
TEST(WakeUpLine, BothLanguages) {
  EXPECT_EQ(companion::wake_up_line(config("en", std::nullopt)),
            "Hello friend, I am awake again after resting. Thanks for waiting for me.");
  EXPECT_EQ(companion::wake_up_line(config("id")),
            "Halo Rina, aku sudah bangun lagi habis istirahat. Makasih udah nungguin aku.");
}

// ---- celebrations ----

models::VoxaProfile celebrating(uint32_t days, std::vector<std::string> milestones, uint32_t count,
                                uint32_t bond = 60) {
  // Builds only the fields the celebration rules read; every other profile field keeps its
  // default.
  models::VoxaProfile p;
  p.days_alive = days;
  p.milestone_data = std::move(milestones);
  p.conversation_count = count;
  p.bond_level = bond;
  return p;
}

// Because the base is a multiple of both 3 and 7, the offset added in the variant cases is exactly
// the remainder by either number.
constexpr long long kBase = 1'767'225'600;  // 2026-01-01T00:00:00Z, divisible by 3 and 7

TEST(CelebrationLine, LargestUncelebratedMilestone) {
  FakeClock clock(FakeClock::from_unix(kBase));
  // alive_30d is already celebrated, so 7 days is the largest milestone that still needs a
  // celebration.
  const std::vector<std::string> reached = {"alive_1d", "alive_7d", "alive_30d", "celebrated_alive_30d"};
  struct Case {
    models::VoxaProfile profile;
    std::optional<std::string> flag;
  };
  // Only the resting state differs from the first case, so that case isolates the rule that a busy
  // companion does not celebrate.
  auto resting = celebrating(45, reached, 12);
  resting.activity_state = "resting";
  // A milestone counts only when its alive_ entry matches exactly, its days are reached by
  // days_alive and it has no celebrated_ twin. With 6 days, alive_7d is ignored and alive_1d is
  // already celebrated, so nothing is left. "ALIVE_365d" is not matched, so 100d wins, and
  // "alive_1d " with its trailing space matches nothing.
  const std::vector<Case> cases = {
      {celebrating(45, reached, 12), "celebrated_alive_7d"},
      {celebrating(45, {"alive_1d", "alive_7d", "celebrated_alive_7d", "alive_30d", "celebrated_alive_30d"}, 12),
       "celebrated_alive_1d"},
      {celebrating(45, reached, 0), std::nullopt},  // never talked yet
      {celebrating(45, {}, 12), std::nullopt},
      {resting, std::nullopt},
      {celebrating(6, {"alive_1d", "alive_7d", "celebrated_alive_1d"}, 3), std::nullopt},  // day 7 not reached
      {celebrating(400, {"alive_365d", "alive_100d"}, 3), "celebrated_alive_365d"},
      {celebrating(400, {"ALIVE_365d", "alive_100d"}, 3), "celebrated_alive_100d"},  // exact entries
      {celebrating(400, {"alive_1d ", "x"}, 3), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = companion::select_relationship_celebration_line(config("en"), c.profile, clock);
    // ASSERT stops this test as soon as presence differs, so the dereference of c.flag below only
    // runs when a flag is expected.
    ASSERT_EQ(got.has_value(), c.flag.has_value()) << (c.flag ? *c.flag : "none");
    if (got) {
      EXPECT_EQ(got->flag, *c.flag);
      EXPECT_EQ(got->line.emotion, "proud");
      EXPECT_EQ(got->line.mood, "proud");
    }
  }
}

TEST(CelebrationLine, VariantsAndTexts) {
  struct Case {
    long long offset;
    uint32_t count;
    const char* language;
    uint32_t days;
    std::vector<std::string> milestones;
    uint32_t bond;
    std::string want;
  };
  const std::vector<std::string> seven = {"alive_1d", "celebrated_alive_1d", "alive_7d"};
  const std::vector<std::string> one = {"alive_1d"};
  // The clock offset and the chat count together pick one of three wordings, in either language. A
  // bond of 130 is shown capped at 100/100. The day count in the text is that of the milestone (7)
  // and not days_alive (9).
  const std::vector<Case> cases = {
      {0, 14, "en", 9, seven, 130,
       "Tiny celebration time, Rina. Today marks 7 days together between us. Kiko feels grateful "
       "to keep growing with you. Bond: 100/100."},
      {0, 7, "id", 9, seven, 40,
       "Waktunya rayakan kecil-kecilan, Rina. Hari ini tepat 7 hari bareng. Kiko senang banget bisa "
       "terus tumbuh bareng kamu. Ikatan: 40/100."},
      {1, 7, "en", 1, one, 40,
       "Rina, happy relationship milestone: our first day together. We have already shared 7 chats, "
       "and this connection means a lot to me."},
      {0, 1, "id", 1, one, 40,
       "Rina, selamat milestone hubungan kita: hari pertama kita bareng. Kita sudah melewati 1 "
       "obrolan, dan koneksi ini berarti buat aku."},
      {0, 2, "en", 9, seven, 130,
       "I want to celebrate us, Rina. It has been 7 days together, and I feel genuinely close to you. "
       "Bond now is 100/100."},
      {2, 7, "id", 9, seven, 55,
       "Aku mau ngerayain kita, Rina. Sudah 7 hari bareng, dan aku ngerasa makin dekat sama kamu. "
       "Ikatan kita sekarang 55/100."},
  };
  for (const auto& c : cases) {
    FakeClock clock(FakeClock::from_unix(kBase + c.offset));
    const auto got = companion::select_relationship_celebration_line(
        config(c.language), celebrating(c.days, c.milestones, c.count, c.bond), clock);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->line.content, c.want);
  }
}

// ---- wellness breaks ----

struct WellnessText {
  // The same emotion string fills both the emotion and the mood field of the expected candidate.
  const char* emotion;
  const char* en;
  const char* id;
};
// Templates use fmt placeholders in this order: the first takes hours and then the name, the
// second takes the clock text and then the name, and the last two take only the name.
const WellnessText kWellness[] = {
    {"calm",
     "You have been active for around {} hours now, {}. Let us do a tiny eye break: look out the "
     "window for 20 seconds, then we continue.",
     "Kamu sudah aktif sekitar {} jam di laptop, {}. Yuk break mata sebentar: lihat luar jendela 20 "
     "detik, habis itu lanjut lagi."},
    {"focused",
     "It is {}, {}. Quick care ping: sip water, roll your shoulders, and blink slowly for half a "
     "minute.",
     "Sekarang jam {}, {}. Quick care dulu: minum air, putar bahu, lalu kedip pelan setengah menit."},
    {"calm",
     "Friendly reminder after a long screen session, {}: 2-minute micro-break now will keep your "
     "focus sharper.",
     "Reminder lembut setelah layar lama, {}: micro-break 2 menit sekarang bikin fokusmu lebih "
     "stabil."},
    {"curious",
     "I think your eyes deserve a reset, {}. Pick one now: window gaze 20 seconds or stretch 90 "
     "seconds.",
     "Mata kamu layak di-refresh dulu, {}. Pilih cepat: lihat jauh 20 detik atau stretch 90 detik."},
};

// Rebuilds the four wellness lines the code is expected to offer, in the same order, so tests can
// compare whole candidates and index them by a seed.
std::vector<ProactiveCandidate> wellness_candidates(bool en, int hours, const std::string& clock_text) {
  std::vector<ProactiveCandidate> out;
  for (int i = 0; i < 4; ++i) {
    const char* tmpl = en ? kWellness[i].en : kWellness[i].id;
    std::string text = i == 0   ? fmt::format(fmt::runtime(tmpl), hours, "Rina")
                       : i == 1 ? fmt::format(fmt::runtime(tmpl), clock_text, "Rina")
                                : fmt::format(fmt::runtime(tmpl), "Rina");
    out.push_back({text, kWellness[i].emotion, kWellness[i].emotion});
  }
  return out;
}

// The session starts `active` minutes before now and the profile was last seen at now; the count
// feeds the wellness seed.
models::VoxaProfile active_for(models::Instant now, std::chrono::minutes active, std::string last_wellness,
                               uint32_t count = 3) {
  models::VoxaProfile p;
  p.active_session_started_at = iso(now - active);
  p.last_seen_at = iso(now);
  p.last_wellness_nudge_at = std::move(last_wellness);
  p.conversation_count = count;
  return p;
}

// Shows three gates: at least 120 active minutes, at least 75 minutes since the last wellness
// nudge, and a local minute of 0 or 1 modulo 5. Minute 10 and 11:59 pass, 12 and 14 fail, 15:30
// passes again. A resting companion gets no break.
TEST(WellnessBreak, ActiveMinutesCooldownAndLocalMinute) {
  ScopedTimeZone tz("UTC");
  struct Case {
    const char* at;
    std::chrono::minutes active;
    std::chrono::minutes since_last;
    const char* activity;
    bool want;
  };
  // Each case changes a single input from the passing row: 14:10 with 150 active minutes and 80
  // minutes since the last nudge, while idle.
  const Case cases[] = {
      {"2026-03-02T14:10:00", 119min, 80min, "idle", false}, {"2026-03-02T14:10:00", 120min, 80min, "idle", true},
      {"2026-03-02T14:10:00", 150min, 80min, "idle", true},  {"2026-03-02T14:11:59", 150min, 80min, "idle", true},
      {"2026-03-02T14:12:00", 150min, 80min, "idle", false}, {"2026-03-02T14:14:00", 150min, 80min, "idle", false},
      {"2026-03-02T14:15:30", 150min, 80min, "idle", true},  {"2026-03-02T14:10:00", 150min, 74min, "idle", false},
      {"2026-03-02T14:10:00", 150min, 75min, "idle", true},  {"2026-03-02T14:10:00", 150min, 80min, "resting", false},
  };
  for (const auto& c : cases) {
    FakeClock clock(FakeClock::utc(c.at));
    auto p = active_for(clock.now(), c.active, iso(clock.now() - c.since_last));
    p.activity_state = c.activity;
    const auto got = companion::select_wellness_break_line(config("en"), p, {}, clock);
    EXPECT_EQ(got.has_value(), c.want) << c.at << " active " << c.active.count();
  }
  // Never reminded before: the cooldown passes.
  FakeClock clock(FakeClock::utc("2026-03-02T14:10:00"));
  EXPECT_TRUE(companion::select_wellness_break_line(config("en"), active_for(clock.now(), 150min, ""), {}, clock));
}

TEST(WellnessBreak, SessionStartFallsBack) {
  ScopedTimeZone tz("UTC");
  FakeClock clock(FakeClock::utc("2026-03-02T14:10:00"));
  models::VoxaProfile p;
  // A blank session start falls back to last_seen_at, here 130 minutes ago, which is enough active
  // time.
  p.active_session_started_at = "  ";
  p.last_seen_at = iso(clock.now() - 130min);
  EXPECT_TRUE(companion::select_wellness_break_line(config("en"), p, {}, clock));
  p.last_seen_at = "garbage";
  // With both stamps unusable there is no active time, so no break.
  EXPECT_FALSE(companion::select_wellness_break_line(config("en"), p, {}, clock));
  p.active_session_started_at = iso(clock.now() + 300min);  // ahead: 0 active minutes
  EXPECT_FALSE(companion::select_wellness_break_line(config("en"), p, {}, clock));
}

TEST(WellnessBreak, SeedTextsAndClockText) {
  ScopedTimeZone tz("UTC");
  FakeClock clock(FakeClock::utc("2026-03-02T09:05:00"));
  const auto now = clock.now();
  // 150 active minutes are shown as 2 hours in the first template, and the count of 4 enters the
  // seed.
  const auto p = active_for(now, 150min, "", 4);
  for (bool en : {true, false}) {
    // English writes the clock as 09:05 and Indonesian as 09.05.
    const auto candidates = wellness_candidates(en, 2, en ? "09:05" : "09.05");
    // The first candidate tried is the seed modulo 4: unix seconds plus 7 per active minute, plus
    // 11 per conversation, plus 5.
    const int64_t seed = companion::unix_seconds(now) + 7 * 150 + 11 * 4 + 5;
    const size_t start = static_cast<size_t>(seed % 4);
    auto got = companion::select_wellness_break_line(config(en ? "en" : "id"), p, {}, clock);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, candidates[start]);

    // Saying all but the clock line recently leaves it.
    std::vector<std::string> said;
    // Lines said recently are skipped, so once the other three are listed only the clock line
    // (index 1) can be returned.
    for (size_t i = 0; i < 4; ++i) {
      if (i != 1) said.push_back(candidates[i].content);
    }
    got = companion::select_wellness_break_line(config(en ? "en" : "id"), p, said, clock);
    EXPECT_EQ(*got, candidates[1]);
  }
}

// Western Indonesia Time; the POSIX form (UTC+7, no daylight saving) where the zone
// database is not installed.
const char* jakarta_zone() {
  return std::filesystem::exists("/usr/share/zoneinfo/Asia/Jakarta") ? "Asia/Jakarta" : "WIB-7";
}

// The minute rule and the clock text follow the machine's wall clock.
TEST(WellnessBreak, LocalTimeFollowsTimeZone) {
  struct Zone {
    const char* tz;
    const char* utc_at;  // local 14:10 in that zone
  };
  // Both zones sit at local 14:10, so the same Indonesian clock text "14.10" is expected even
  // though the UTC instants are seven hours apart.
  for (const Zone zone : {Zone{"UTC", "2026-03-02T14:10:00"}, Zone{jakarta_zone(), "2026-03-02T07:10:00"}}) {
    ScopedTimeZone tz(zone.tz);
    FakeClock clock(FakeClock::utc(zone.utc_at));
    const auto p = active_for(clock.now(), 150min, "");
    const auto candidates = wellness_candidates(false, 2, "14.10");
    // Listing the other three lines as said forces the clock line, so its local time text is what
    // gets checked.
    std::vector<std::string> said = {candidates[0].content, candidates[2].content, candidates[3].content};
    const auto got = companion::select_wellness_break_line(config("id"), p, said, clock);
    ASSERT_TRUE(got.has_value()) << zone.tz;
    EXPECT_EQ(*got, candidates[1]) << zone.tz;
    // Local 14:12 in that zone: not in the first two minutes of five.
    clock.advance(2min);
    EXPECT_FALSE(companion::select_wellness_break_line(config("id"), active_for(clock.now(), 150min, ""), {}, clock))
        << zone.tz;
  }
}

// ---- the command on a real store ----

class ProactiveEvent : public ::testing::Test {
 protected:
  // clock_ is declared before db_, so it is built first; the temporary store is then created from
  // it at midnight before the clock moves to 07:10.
  ProactiveEvent() : clock_(FakeClock::utc("2026-01-01T00:00:00")), db_(clock_) {
    // Local 07:10 on day 1 (UTC): hour 7 adds no hour lines; minute 10 allows wellness.
    clock_.set_utc("2026-01-01T07:10:00");
    set_settings("language = 'id', user_name = 'Rina', kesto_name = 'Kiko', onboarding_completed = 1");
    // Every test starts from the settled profile, so only the fields a test edits can trigger a
    // line.
    edit([&](models::VoxaProfile& p) { settle(p); });
  }

  db::Connection& conn() { return db_.conn(); }

  // The assignments are pasted into the SQL as written and change only the row with id 1.
  void set_settings(const std::string& assignments) {
    ASSERT_TRUE(conn().exec("UPDATE settings SET " + assignments + " WHERE id = 1"));
  }

  template <class F>
  void edit(F change) {
    auto p = db::load_profile(conn());
    ASSERT_TRUE(p) << p.error();
    change(*p);
    ASSERT_TRUE(db::persist_profile(conn(), *p));
  }

  // A profile the refresh leaves alone: just seen, clocks at now, a short session.
  void settle(models::VoxaProfile& p) {
    const std::string now = iso(clock_.now());
    p.last_seen_at = now;
    p.last_hunger_at = now;
    p.last_energy_at = now;
    p.last_level_decay_at = now;
    p.active_session_started_at = iso(clock_.now() - 10min);
    p.last_nudge_at = "";
    p.last_wellness_nudge_at = "";
    p.hunger = 80;
    p.energy = 80;
    p.conversation_count = 0;
    p.activity_state = "idle";
    p.activity_until = "";
    p.wake_pending = false;
  }

  // A failed command is recorded as a test failure, and an empty payload is returned so later
  // checks still run.
  models::ProactiveEventPayload run(std::optional<std::string> override_language = std::nullopt) {
    auto got = companion::generate_proactive_event(conn(), clock_, override_language);
    EXPECT_TRUE(got) << got.error();
    return got ? std::move(*got) : models::ProactiveEventPayload{};
  }

  std::vector<models::ChatMessage> messages() {
    // 1000 is well above the number of messages any test writes, so this reads the whole history.
    auto all = db::recent_messages(conn(), 1000);
    EXPECT_TRUE(all);
    return all ? *all : std::vector<models::ChatMessage>{};
  }

  // Dereferences without checking, so a failed load here is not reported as a clean failure.
  models::VoxaProfile stored_profile() { return *db::load_profile(conn()); }

  void add_message(const char* role, const std::string& content) {
    // Stores the line with the emotion "calm"; the role decides whether it counts as something the
    // companion said.
    ASSERT_TRUE(db::append_message(conn(), clock_, role, content, "calm"));
  }

  FakeClock clock_;
  TempDb db_;
};

TEST_F(ProactiveEvent, OnboardingNotCompletedSaysNothing) {
  // Onboarding is the first gate: the pending wake-up survives in both the payload and the store,
  // and nothing is written.
  set_settings("onboarding_completed = 0");
  edit([](models::VoxaProfile& p) { p.wake_pending = true; });
  const auto got = run();
  EXPECT_FALSE(got.event.has_value());
  EXPECT_TRUE(got.profile.wake_pending);
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(stored_profile().wake_pending);
}

TEST_F(ProactiveEvent, WakeUpLineRightAfterForcedSleep) {
  // Forced sleep ended 10 s ago; the last nudge was only 30 s ago.
  edit([&](models::VoxaProfile& p) {
    p.activity_state = "forced_sleep";
    p.activity_until = iso(clock_.now() - 10s);
    p.energy = 0;
    p.last_nudge_at = iso(clock_.now() - 30s);
  });
  const auto got = run();
  ASSERT_TRUE(got.event.has_value());
  EXPECT_EQ(got.event->role, "assistant");
  EXPECT_EQ(got.event->emotion, "happy");
  EXPECT_EQ(got.event->content, "Halo Rina, aku sudah bangun lagi habis istirahat. Makasih udah nungguin aku.");
  // Speaking clears wake_pending, sets the mood to the line's emotion and restamps last_nudge_at;
  // the stored profile must match the payload exactly.
  EXPECT_FALSE(got.profile.wake_pending);
  EXPECT_EQ(got.profile.mood, "happy");
  EXPECT_EQ(got.profile.last_nudge_at, iso(clock_.now()));
  EXPECT_EQ(stored_profile(), got.profile);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], *got.event);

  // Quiet for two minutes afterwards.
  clock_.advance(1min);
  // One minute after the wake-up line is still inside the quiet period that the new stamp started.
  EXPECT_FALSE(run().event.has_value());
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(ProactiveEvent, QuietPeriodOfTwoMinutes) {
  struct Case {
    std::optional<std::chrono::seconds> ago;
    bool speaks;
  };
  // No stamp, exactly 120 s or more ends the quiet period; 119 s does not.
  const Case cases[] = {{119s, false}, {120s, true}, {std::nullopt, true}, {10min, true}};
  for (const auto& c : cases) {
    // The clock stays still between cases; each case resets only last_nudge_at and compares the
    // message count with the count before its run.
    edit([&](models::VoxaProfile& p) { p.last_nudge_at = c.ago ? iso(clock_.now() - *c.ago) : ""; });
    const auto before = messages().size();
    const auto got = run();
    EXPECT_EQ(got.event.has_value(), c.speaks) << (c.ago ? c.ago->count() : -1);
    EXPECT_EQ(messages().size(), before + (c.speaks ? 1 : 0));
    if (c.speaks) {
      EXPECT_EQ(got.profile.last_nudge_at, iso(clock_.now()));
    }
  }
}

TEST_F(ProactiveEvent, BusyCompanionSaysNothing) {
  edit([&](models::VoxaProfile& p) {
    // Resting with 100 s left: the activity is kept and nothing is said.
    p.activity_state = "resting";
    p.activity_until = iso(clock_.now() + 100s);
  });
  const auto got = run();
  EXPECT_FALSE(got.event.has_value());
  EXPECT_EQ(got.profile.activity_state, "resting");
  EXPECT_TRUE(messages().empty());
}

TEST_F(ProactiveEvent, LanguageOverrideForThisCallOnly) {
  // The override is matched after trimming and ignoring case, so "EN " still yields an English
  // line.
  const auto english = run("EN ");
  ASSERT_TRUE(english.event.has_value());
  // 7 matches the fixture's local hour of 07:10, so the rebuilt pool matches what the command
  // could choose from.
  const auto en_pool = companion::build_proactive_pool(config("en"), english.profile, 7, {});
  EXPECT_NE(std::find_if(en_pool.begin(), en_pool.end(),
                         [&](const ProactiveCandidate& c) { return c.content == english.event->content; }),
            en_pool.end());
  // The override lasts only for that call; the stored language stays Indonesian.
  EXPECT_EQ(db::load_app_config(conn())->language, "id");

  // Two minutes end the quiet period that the first line started.
  clock_.advance(2min);
  const auto stored_language = run();
  ASSERT_TRUE(stored_language.event.has_value());
  const auto id_pool = companion::build_proactive_pool(config("id"), stored_language.profile, 7, {});
  EXPECT_NE(std::find_if(id_pool.begin(), id_pool.end(),
                         [&](const ProactiveCandidate& c) { return c.content == stored_language.event->content; }),
            id_pool.end());
}

TEST_F(ProactiveEvent, MilestonesCelebratedOnceEach) {
  set_settings("language = 'en'");
  // Born 45 days ago: the refresh adds alive_1d, alive_7d and alive_30d.
  ASSERT_TRUE(conn().exec("UPDATE voxa_profile SET created_at = '2025-11-18T07:00:00+00:00' WHERE id = 1"));
  // Conversations have happened, so milestones may be celebrated; 30 days is already marked as
  // celebrated.
  edit([](models::VoxaProfile& p) {
    p.conversation_count = 12;
    p.milestone_data = {"alive_1d", "alive_7d", "alive_30d", "celebrated_alive_30d"};
  });

  auto got = run();
  ASSERT_TRUE(got.event.has_value());
  EXPECT_NE(got.event->content.find("7 days together"), std::string::npos) << got.event->content;
  EXPECT_EQ(got.event->emotion, "proud");
  EXPECT_EQ(got.profile.mood, "proud");
  // The celebrated flag is appended to the end of milestone_data, after the existing entries.
  EXPECT_EQ(got.profile.milestone_data, (std::vector<std::string>{"alive_1d", "alive_7d", "alive_30d",
                                                                  "celebrated_alive_30d", "celebrated_alive_7d"}));

  // Each run celebrates at most one milestone, largest first, so the next run after the quiet
  // period takes the first day.
  clock_.advance(2min);
  got = run();
  ASSERT_TRUE(got.event.has_value());
  EXPECT_NE(got.event->content.find("our first day together"), std::string::npos) << got.event->content;
  EXPECT_EQ(got.profile.milestone_data.back(), "celebrated_alive_1d");

  clock_.advance(2min);
  got = run();
  ASSERT_TRUE(got.event.has_value());
  EXPECT_EQ(got.event->content.find("days together"), std::string::npos) << got.event->content;
  EXPECT_EQ(got.event->content.find("first day together"), std::string::npos) << got.event->content;
  // Both remaining milestones are now celebrated, so the third run speaks an ordinary line and
  // adds no flag: six entries.
  EXPECT_EQ(got.profile.milestone_data.size(), 6u);
  EXPECT_EQ(messages().size(), 3u);
}

TEST_F(ProactiveEvent, NoCelebrationBeforeTheFirstChat) {
  // settle left conversation_count at 0, so the refresh records the milestones but the line said
  // is an ordinary one.
  ASSERT_TRUE(conn().exec("UPDATE voxa_profile SET created_at = '2025-11-18T07:00:00+00:00' WHERE id = 1"));
  const auto got = run();
  ASSERT_TRUE(got.event.has_value());
  EXPECT_EQ(got.event->content.find("hari bareng"), std::string::npos) << got.event->content;
  EXPECT_EQ(got.profile.milestone_data, (std::vector<std::string>{"alive_1d", "alive_7d", "alive_30d"}));
}

TEST_F(ProactiveEvent, WellnessBreakAfterTwoActiveHours) {
  ScopedTimeZone tz("UTC");
  edit([&](models::VoxaProfile& p) {
    p.active_session_started_at = iso(clock_.now() - 150min);
    // At 07:10 the minute is a wellness minute, the session has lasted 150 minutes and the last
    // reminder was 80 minutes ago, so a break is due.
    p.last_wellness_nudge_at = iso(clock_.now() - 80min);
  });
  const auto got = run();
  ASSERT_TRUE(got.event.has_value());
  // The fixture language is Indonesian, so the clock text is 07.10.
  const auto candidates = wellness_candidates(false, 2, "07.10");
  EXPECT_NE(std::find_if(candidates.begin(), candidates.end(),
                         [&](const ProactiveCandidate& c) { return c.content == got.event->content; }),
            candidates.end())
      << got.event->content;
  // A wellness line sets both stamps, since it counts as a nudge too.
  EXPECT_EQ(got.profile.last_wellness_nudge_at, iso(clock_.now()));
  EXPECT_EQ(got.profile.last_nudge_at, iso(clock_.now()));
  EXPECT_EQ(got.profile.mood, got.event->emotion);

  // Two minutes later the quiet period is over, but the wellness cooldown is not.
  clock_.advance(5min);
  const auto next = run();
  ASSERT_TRUE(next.event.has_value());
  EXPECT_EQ(std::find_if(candidates.begin(), candidates.end(),
                         [&](const ProactiveCandidate& c) { return c.content == next.event->content; }),
            candidates.end());
  // The wellness stamp is left unchanged when an ordinary line is spoken.
  EXPECT_EQ(next.profile.last_wellness_nudge_at, got.profile.last_wellness_nudge_at);
}

TEST_F(ProactiveEvent, OrdinaryLineAvoidsRecentAssistantLines) {
  set_settings("language = 'en'");
  const auto pool = companion::build_proactive_pool(config("en"), stored_profile(), 7, {});
  // A fresh English profile at hour 7 yields twelve ordinary lines.
  ASSERT_EQ(pool.size(), 12u);
  // Eleven of the twelve were said recently (in another case); user lines do not count.
  ASSERT_TRUE(companion::detect_habit_topic_keys(pool[0].content).empty());
  for (size_t i = 1; i < pool.size(); ++i) {
    // Assistant lines still count as said with "!!" appended; user lines repeating pool[0] do not
    // make it count as said.
    add_message("assistant", pool[i].content + "!!");
    add_message("user", pool[0].content);
  }
  const auto got = run();
  ASSERT_TRUE(got.event.has_value());
  EXPECT_EQ(got.event->content, pool[0].content);
  EXPECT_EQ(got.event->emotion, pool[0].emotion);
  EXPECT_EQ(got.profile.mood, pool[0].mood);
  // The spoken line is also appended to the message history.
  EXPECT_EQ(messages().back(), *got.event);
}

TEST_F(ProactiveEvent, HabitMemoriesBringTopicLines) {
  set_settings("language = 'en'");
  const auto base = companion::build_proactive_pool(config("en"), stored_profile(), 7, {});
  // All base lines are said first, so a line from the habit topic is the one left to choose.
  for (const auto& line : base) add_message("assistant", line.content);
  // A habit_topic_coding memory with confidence 0.9 adds coding lines to the pool.
  ASSERT_TRUE(db::insert_memory(conn(), clock_, "habit_topic_coding", "x", 0.9));
  const auto got = run();
  ASSERT_TRUE(got.event.has_value());
  EXPECT_TRUE(got.event->content.find("coding/debug") != std::string::npos ||
              got.event->content.starts_with("Tech mode ping"))
      << got.event->content;
}

TEST_F(ProactiveEvent, NeedsComeFirst) {
  // Hunger of 10 outranks the ordinary lines; the need line uses a worried or sad emotion.
  edit([](models::VoxaProfile& p) { p.hunger = 10; });
  const auto got = run();
  ASSERT_TRUE(got.event.has_value());
  EXPECT_TRUE(got.event->emotion == "worried" || got.event->emotion == "sad") << got.event->emotion;
}

// A clock that jumped back leaves nudge stamps hours ahead: the quiet periods then count
// from now instead of lasting until the clock catches up.
TEST_F(ProactiveEvent, FutureNudgeStampsCountAsNow) {
  ScopedTimeZone tz("UTC");
  edit([&](models::VoxaProfile& p) {
    // Both stamps are five hours in the future; the session is long enough, and 07:10 is a
    // wellness minute.
    p.last_nudge_at = iso(clock_.now() + 5h);
    p.last_wellness_nudge_at = iso(clock_.now() + 5h);
    p.active_session_started_at = iso(clock_.now() - 150min);
  });
  auto got = run();
  // Both stamps are treated as now, so both quiet periods are running and nothing is said, yet
  // both are rewritten to now and stored.
  EXPECT_FALSE(got.event.has_value());
  EXPECT_EQ(got.profile.last_nudge_at, iso(clock_.now()));
  EXPECT_EQ(stored_profile().last_wellness_nudge_at, iso(clock_.now()));

  clock_.advance(2min);  // 07:12: no wellness minute anyway, but the quiet period is over
  got = run();
  ASSERT_TRUE(got.event.has_value());
  EXPECT_EQ(got.profile.last_nudge_at, iso(clock_.now()));
}

TEST_F(ProactiveEvent, DatabaseErrorIsReported) {
  // With the messages table gone, the command must return an error whose text names that table,
  // not an empty payload.
  ASSERT_TRUE(conn().exec("DROP TABLE messages"));
  const auto got = companion::generate_proactive_event(conn(), clock_, std::nullopt);
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().text.find("messages"), std::string::npos) << got.error();
}

}  // namespace
