/*
 * Checks the start-up payload and the two preference writes against a command state built on a
 * fake clock, a new one for each test. bootstrap_voxa gathers window settings, config, profile and
 * recent messages into one payload. complete_onboarding saves cleaned preferences, writes memory
 * rows and an introduction message, and answers with such a payload. update_preferences saves
 * cleaned preferences but leaves the onboarding flag as stored. The db and memories helpers reach
 * the store directly through with_db, so tests can seed rows, drop a table, or read back what
 * onboarding wrote.
 */
#include "shell/bootstrap.hpp"

#include <gtest/gtest.h>

#include "db/messages.hpp"
#include "db/schema.hpp"
#include "fakes.hpp"
#include "support/command_state.hpp"
#include "support/fake_clock.hpp"

namespace {

struct Bootstrap : ::testing::Test {
  testing_support::FakeClock clock;
  std::shared_ptr<shell::AppState> state;

  void SetUp() override {
    state = testing_support::make_command_state(clock);
    // A null state is a fatal failure in SetUp, and gtest then skips the test body, so no test
    // dereferences it.
    ASSERT_TRUE(state);
  }

  template <class F>
  auto db(F&& op) {
    return shell::with_db(*state, std::forward<F>(op));
  }

  // Reads every memory row in id order, so the expected vectors list rows in the order onboarding
  // writes them. A failed prepare or step becomes the result's error, and the trailing value()
  // turns that error into a test failure instead of a short list.
  std::vector<std::tuple<std::string, std::string, double>> memories() {
    return db([](db::Connection& c) -> base::Result<std::vector<std::tuple<std::string, std::string, double>>> {
             std::vector<std::tuple<std::string, std::string, double>> rows;
             auto stmt = c.prepare("SELECT memory_type, content, importance_score FROM memories ORDER BY id");
             if (!stmt) return std::unexpected(stmt.error());
             while (true) {
               auto row = stmt->step();
               if (!row) return std::unexpected(row.error());
               // step yields false once the rows run out, which ends the loop; an error has
               // already returned above.
               if (!*row) break;
               rows.emplace_back(stmt->text(0), stmt->text(1), stmt->real(2));
             }
             return rows;
           })
        .value();
  }
};

// Starts from AppConfig defaults and sets only the fields onboarding reads. kesto_name is a plain
// string in the config, so an absent name arrives as an empty string, which the code under test
// treats like a blank one.
models::AppConfig prefs(std::string language, std::optional<std::string> user_name,
                        std::optional<std::string> user_about, std::optional<std::string> kesto_name, std::string voice,
                        std::string personality, std::string communication) {
  models::AppConfig v;
  v.language = std::move(language);
  v.user_name = std::move(user_name);
  v.user_about = std::move(user_about);
  v.kesto_name = std::move(kesto_name).value_or("");
  v.voice_profile = std::move(voice);
  v.personality_style = std::move(personality);
  v.communication_style = std::move(communication);
  return v;
}

// With nothing saved the payload carries the default placement (80, 80, 240 by 240, on top, scale
// and opacity 1), the default config, a first-day profile holding only alive_1d, no messages, and
// onboarding_needed. The two JSON checks fix key order: settings opens the object and
// onboarding_needed closes it.
TEST_F(Bootstrap, FreshStore) {
  const auto payload = shell::bootstrap_voxa(*state);
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ(payload->settings.position_x, 80);
  EXPECT_EQ(payload->settings.position_y, 80);
  EXPECT_EQ(payload->settings.width, 240u);
  EXPECT_EQ(payload->settings.height, 240u);
  EXPECT_TRUE(payload->settings.always_on_top);
  EXPECT_EQ(payload->settings.scale, 1.0);
  EXPECT_EQ(payload->settings.opacity, 1.0);
  EXPECT_EQ(payload->config, models::AppConfig{});
  EXPECT_EQ(payload->profile.days_alive, 1u);
  EXPECT_EQ(payload->profile.milestone_data, std::vector<std::string>{"alive_1d"});
  EXPECT_TRUE(payload->recent_messages.empty());
  EXPECT_TRUE(payload->onboarding_needed);
  const std::string json = models::to_json(*payload);
  EXPECT_NE(json.find(R"("recent_messages":[],"onboarding_needed":true})"), std::string::npos) << json;
  EXPECT_EQ(json.rfind(R"({"settings":{"position_x":80,)", 0), 0u) << json;
}

// Thirty messages m1..m30 are stored; the payload keeps the newest 24, oldest first, so it starts
// at m7 (30 - 24 + 1) and ends at m30.
TEST_F(Bootstrap, CarriesTheNewest24OldestFirst) {
  ASSERT_TRUE(db([&](db::Connection& c) -> base::Status {
    for (int i = 1; i <= 30; ++i) {
      if (auto m = db::append_message(c, clock, "user", "m" + std::to_string(i), "thinking"); !m)
        return std::unexpected(m.error());
    }
    return {};
  }));
  const auto payload = shell::bootstrap_voxa(*state);
  ASSERT_TRUE(payload) << payload.error();
  ASSERT_EQ(payload->recent_messages.size(), 24u);
  EXPECT_EQ(payload->recent_messages.front().content, "m7");
  EXPECT_EQ(payload->recent_messages.back().content, "m30");
}

// With no user name or description no user rows are written: five memories, the companion's name
// at 0.85 and four preferences at 0.8. Stored values are not the raw input: the voice id becomes
// its display label and the personality focused is stored as work, and the introduction repeats
// those labels.
TEST_F(Bootstrap, OnboardingInEnglishWithoutNameOrDescription) {
  const auto payload = shell::complete_onboarding(
      *state, prefs("en", std::nullopt, std::nullopt, "Mochi", "robot_m1", "focused", "formal"));
  ASSERT_TRUE(payload) << payload.error();
  using Row = std::tuple<std::string, std::string, double>;
  EXPECT_EQ(memories(), (std::vector<Row>{
                            {"identity", "Tavizo preferred name: Mochi", 0.85},
                            {"preference", "Language: en", 0.8},
                            {"preference", "Voice profile: Robot Male A (warm & friendly)", 0.8},
                            {"preference", "Personality style: work", 0.8},
                            {"preference", "Communication style: formal", 0.8},
                        }));
  EXPECT_FALSE(payload->onboarding_needed);
  ASSERT_FALSE(payload->recent_messages.empty());
  const auto& intro = payload->recent_messages.back();
  EXPECT_EQ(intro.role, "assistant");
  EXPECT_EQ(intro.emotion, "excited");
  EXPECT_EQ(intro.content,
            "Hi friend, I am Mochi \u2014 your living AI friend on desktop. I was born today, and I can feel, learn, "
            "and grow with you. You can ask me for work support, deep talks, ideas, notes, schedules, web browsing, "
            "and fun moments like singing or dancing. I remember your habits so our conversation feels more personal "
            "over time, and every 5 levels I evolve with new style and energy. Voice: Robot Male A (warm & friendly). "
            "Personality: work. Communication style: formal.");
}

// The language ID is stored lower-case. A name and a description add two identity rows to the five
// of the English case: the user's name first at 0.95 and the summary last at 0.86. The missing
// companion name falls back to the default, and the introduction switches to the Indonesian text.
TEST_F(Bootstrap, OnboardingInIndonesianWithNameAndDescription) {
  const auto payload = shell::complete_onboarding(
      *state, prefs("ID", "Dewi", "Suka kopi dan coding", std::nullopt, "robot_f2", "heart", "slang"));
  ASSERT_TRUE(payload) << payload.error();
  const auto rows = memories();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], std::make_tuple(std::string("identity"), std::string("User preferred name: Dewi"), 0.95));
  EXPECT_EQ(std::get<1>(rows[1]), "Tavizo preferred name: Tavizo");
  EXPECT_EQ(std::get<1>(rows[2]), "Language: id");
  EXPECT_EQ(std::get<1>(rows[3]), "Voice profile: Robot Wanita B (lembut & manis)");
  EXPECT_EQ(rows[6],
            std::make_tuple(std::string("identity"), std::string("User profile summary: Suka kopi dan coding"), 0.86));
  const auto& intro = payload->recent_messages.back().content;
  EXPECT_EQ(intro.rfind("Halo Dewi, aku Tavizo \u2014 teman AI hidupmu di desktop.", 0), 0u) << intro;
  EXPECT_NE(intro.find("Suaraku: Robot Wanita B (lembut & manis). Gayaku: heart. Aku juga sudah tahu konteksmu: Suka "
                       "kopi dan coding. Gaya komunikasiku: slang."),
            std::string::npos)
      << intro;
}

// A legacy kesto, a whitespace-only name and no name all end as the default name in both the saved
// config and the greeting.
TEST_F(Bootstrap, LegacyOrBlankCompanionNameBecomesTavizo) {
  for (const std::optional<std::string> name :
       {std::optional<std::string>("kesto"), std::optional<std::string>("  "), std::optional<std::string>()}) {
    const auto payload =
        shell::complete_onboarding(*state, prefs("en", std::nullopt, std::nullopt, name, "x", "x", "x"));
    ASSERT_TRUE(payload) << payload.error();
    EXPECT_EQ(payload->config.kesto_name, "Tavizo");
    EXPECT_EQ(payload->recent_messages.back().content.rfind("Hi friend, I am Tavizo \u2014", 0), 0u);
  }
}

// update_preferences cleans what it saves: language trimmed and lower-cased, name and device id
// trimmed, a blank description dropped to nullopt, the legacy name mapped to the default, voice
// and styles mapped to the stored ids shown, volume 1.7 cut to 1.0 and rate 0.5 raised to 0.75. It
// does not complete onboarding.
TEST_F(Bootstrap, UpdatePreferencesCleansAndKeepsOnboardingState) {
  auto v = prefs("EN ", "  Dewi  ", "   ", " KESTO ", "Calm", "Supportive", "FORMAL");
  v.output_volume = 1.7;
  v.speech_rate = 0.5;
  v.mic_input_device_id = "  mic-1 ";
  const auto config = shell::update_preferences(*state, v);
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->language, "en");
  EXPECT_EQ(config->user_name, "Dewi");
  EXPECT_EQ(config->user_about, std::nullopt);
  EXPECT_EQ(config->kesto_name, "Tavizo");
  EXPECT_EQ(config->voice_profile, "robot_f2");
  EXPECT_EQ(config->personality_style, "heart");
  EXPECT_EQ(config->communication_style, "formal");
  EXPECT_EQ(config->mic_input_device_id, "mic-1");
  EXPECT_EQ(config->output_volume, 1.0);
  EXPECT_EQ(config->speech_rate, 0.75);
  EXPECT_FALSE(config->onboarding_completed);
  // Read back by the next start-up payload.
  EXPECT_EQ(shell::bootstrap_voxa(*state)->config, *config);

  // After onboarding the same input comes back completed, so update_preferences carries the stored
  // flag over rather than taking it from its argument.
  ASSERT_TRUE(shell::complete_onboarding(*state, v));
  EXPECT_TRUE(shell::update_preferences(*state, v)->onboarding_completed);
}

// One transaction: when a later step fails, the preferences are not saved either.
TEST_F(Bootstrap, FailedOnboardingChangesNothing) {
  // Dropping the memories table makes onboarding fail at its memory step, and the error names that
  // table.
  ASSERT_TRUE(db([](db::Connection& c) { return c.exec("DROP TABLE memories"); }));
  const auto failed =
      shell::complete_onboarding(*state, prefs("en", "Dewi", std::nullopt, "Mochi", "robot_m1", "work", "formal"));
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().text.find("memories"), std::string::npos) << failed.error();
  // Config and messages are read straight from the store, not from a payload, so the checks see
  // only what was committed.
  const auto config = db([](db::Connection& c) { return db::load_app_config(c); });
  ASSERT_TRUE(config);
  EXPECT_FALSE(config->onboarding_completed);
  EXPECT_EQ(config->user_name, std::nullopt);
  EXPECT_EQ(config->kesto_name, "Tavizo");
  EXPECT_TRUE(db([](db::Connection& c) { return db::recent_messages(c, 10); })->empty());
}

}  // namespace
