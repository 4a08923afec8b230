/*
 * Tests for the settings-row storage layer, run against a temporary database seeded with a single
 * settings row. The window settings (position, size, top-most flag, scale, opacity) and the user
 * preferences (language, names, styles, devices, volume, rate, flags) live in that same row. The
 * window settings are read with load_settings and written with save_settings. The preferences are
 * read with load_app_config and written with update_preferences, complete_onboarding and
 * update_mute_mode, and each writer returns the cleaned config it read back. The tests check that
 * values are cleaned on both write and read, that the two halves of the row never overwrite each
 * other, and what each error message says.
 */
#include "db/settings.hpp"

#include <gtest/gtest.h>

#include <string>

#include "db/schema.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_db.hpp"

namespace {

using testing_support::FakeClock;
using testing_support::TempDb;

// Returns column 0 of the first row as text, "<null>" for SQL NULL, or "<no row>" when prepare
// fails or no row comes back. A failed step is treated like an empty result because
// value_or(false) maps it to false.
std::string query_text(db::Connection& conn, const std::string& sql) {
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt) << stmt.error();
  if (!stmt || !stmt->step().value_or(false)) return "<no row>";
  return stmt->is_null(0) ? "<null>" : stmt->text(0);
}

// Fills the fields that the preference tests do not vary, so each test changes only the fields it
// checks; the rest keep their AppConfig defaults.
models::AppConfig base_update() {
  models::AppConfig u;
  u.language = "en";
  u.user_name = "Dewi";
  u.voice_profile = "robot_m1";
  u.personality_style = "work";
  u.communication_style = "formal";
  return u;
}

// Each of these emoji is one code point but four UTF-8 bytes, so a character limit and a byte
// limit give different cuts.
std::string fifty_emoji() {
  std::string s;
  for (int i = 0; i < 50; ++i) s += "\U0001F600";
  return s;
}

// Trimming comes first, and whitespace-only input becomes nullopt. Names are cut to 36 code
// points, the about text to 280 and device ids to 240.
TEST(Sanitisers, TrimCutAndLegacyName) {
  EXPECT_EQ(db::sanitize_name("  Dewi  "), "Dewi");
  EXPECT_EQ(db::sanitize_name("   "), std::nullopt);
  EXPECT_EQ(db::sanitize_name(""), std::nullopt);
  const auto cut = db::sanitize_name(fifty_emoji());
  ASSERT_TRUE(cut);
  // 50 emoji are cut to 36 code points, which is 36 × 4 = 144 bytes, not 36 bytes.
  EXPECT_EQ(cut->size(), 36u * 4);  // 36 characters, not 36 bytes
  EXPECT_EQ(db::sanitize_user_about(std::string(300, 'a')), std::string(280, 'a'));
  EXPECT_EQ(db::sanitize_audio_device_id(" " + std::string(250, 'd') + " "), std::string(240, 'd'));
  EXPECT_EQ(db::sanitize_audio_device_id("\t"), std::nullopt);

  // Only the bare word, trimmed and matched without regard to ASCII case, is swapped for the
  // default companion name; "kesto bot" has extra text and is kept as given.
  EXPECT_EQ(db::sanitize_kesto_name(" KESTO "), "Tavizo");
  EXPECT_EQ(db::sanitize_kesto_name("kEsTo"), "Tavizo");
  EXPECT_EQ(db::sanitize_kesto_name("Mochi"), "Mochi");
  EXPECT_EQ(db::sanitize_kesto_name("kesto bot"), "kesto bot");
  EXPECT_EQ(db::sanitize_kesto_name("  "), std::nullopt);
  EXPECT_EQ(db::sanitize_kesto_name("K\u0130STO"), "K\u0130STO");  // ASCII case only
  EXPECT_EQ(db::sanitize_kesto_name(std::string(40, 'z')), std::string(36, 'z'));
}

TEST(WindowSettings, DefaultsAndMinimumSizeOnLoad) {
  TempDb store;
  auto s = db::load_settings(store.conn());
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->position_x, 80);
  EXPECT_EQ(s->position_y, 80);
  EXPECT_EQ(s->width, 240u);
  EXPECT_EQ(s->height, 240u);
  EXPECT_TRUE(s->always_on_top);
  EXPECT_EQ(s->scale, 1.0);
  EXPECT_EQ(s->opacity, 1.0);
  EXPECT_EQ(s->updated_at, "2026-01-01T00:00:00+00:00");

  // Sizes below the minimum are raised on load, 150 → 200 and 100 → 206, so width and height have
  // different floors. The top-most flag is true only when it holds exactly 1, so 2 reads as false.
  ASSERT_TRUE(store.conn().exec("UPDATE settings SET width = 150, height = 100, always_on_top = 2"));
  s = db::load_settings(store.conn());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 200u);
  EXPECT_EQ(s->height, 206u);
  EXPECT_FALSE(s->always_on_top);  // only 1 is true
}

TEST(WindowSettings, SaveRaisesSizeAndStampsNow) {
  FakeClock clock;
  TempDb store(clock);
  clock.set_utc("2026-04-05T06:07:08");
  // The brace list fills the window flags in the order always_on_top, scale, opacity; the numbers
  // that follow are x, y, width and height.
  ASSERT_TRUE(db::save_settings(store.conn(), clock, {false, 2.7, 0.1}, -1920, 5, 1000, 50));
  auto s = db::load_settings(store.conn());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->position_x, -1920);
  EXPECT_EQ(s->position_y, 5);
  EXPECT_EQ(s->width, 1000u);
  EXPECT_EQ(s->height, 206u);
  // The stored column also holds 206, so save_settings raises the height before writing as well as
  // when loading.
  EXPECT_EQ(query_text(store.conn(), "SELECT height FROM settings"), "206");
  EXPECT_FALSE(s->always_on_top);
  EXPECT_EQ(s->scale, 2.7);  // stored as reported, unbounded
  EXPECT_EQ(s->opacity, 0.1);
  EXPECT_EQ(s->updated_at, "2026-04-05T06:07:08+00:00");
  // The preferences are untouched by a window save.
  EXPECT_EQ(query_text(store.conn(), "SELECT language || kesto_name FROM settings"), "idTavizo");
}

// Each column is read into a fixed-width integer: −5 cannot fit the unsigned width at select index
// 2, 3000000000 is too large for position_x at index 0, and text in position_x is a type error.
TEST(WindowSettings, OutOfRangeOrMissingRowIsAnError) {
  TempDb store;
  ASSERT_TRUE(store.conn().exec("UPDATE settings SET width = -5"));
  auto s = db::load_settings(store.conn());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "Integer -5 out of range at index 2");
  ASSERT_TRUE(store.conn().exec("UPDATE settings SET width = 240, position_x = 3000000000"));
  s = db::load_settings(store.conn());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "Integer 3000000000 out of range at index 0");
  ASSERT_TRUE(store.conn().exec("UPDATE settings SET position_x = 'left'"));
  s = db::load_settings(store.conn());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "Invalid column type Text at index: 0, name: position_x");

  // Each reader and writer expects the single row to exist; they report "Query returned no rows"
  // rather than creating it.
  ASSERT_TRUE(store.conn().exec("DELETE FROM settings"));
  s = db::load_settings(store.conn());
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error(), "Query returned no rows");
  auto c = db::load_app_config(store.conn());
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "Query returned no rows");
  FakeClock clock;
  auto u = db::update_preferences(store.conn(), clock, base_update());
  ASSERT_FALSE(u);
  EXPECT_EQ(u.error(), "Query returned no rows");
}

TEST(AppConfig, FreshRowReadsTheDefaults) {
  TempDb store;
  auto c = db::load_app_config(store.conn());
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(*c, models::AppConfig{});
}

// Every field is cleaned on read: trimmed, lower-cased, legacy or unknown styles mapped, blanks
// made nullopt, volume clamped to 1.0, rate raised from 0.5 to 0.75, and the only-1-is-true rule
// applied to the flags.
TEST(AppConfig, StoredValuesAreCleanedOnTheWayOut) {
  TempDb store;
  ASSERT_TRUE(store.conn().execute(
      "UPDATE settings SET language = ' EN ', user_name = '  Dewi  ', user_about = '   ', kesto_name = ' KESTO ', "
      "voice_profile = 'Calm', personality_style = 'Supportive', communication_style = 'FORMAL', "
      "mic_input_device_id = '  mic-1 ', speaker_output_device_id = '', output_volume = 1.7, speech_rate = 0.5, "
      "muted = 2, sound_effects_enabled = 1, auto_start = 1, onboarding_completed = -1"));
  auto c = db::load_app_config(store.conn());
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->language, "en");
  EXPECT_EQ(c->user_name, "Dewi");
  EXPECT_EQ(c->user_about, std::nullopt);
  EXPECT_EQ(c->kesto_name, "Tavizo");
  EXPECT_EQ(c->voice_profile, "robot_f2");
  EXPECT_EQ(c->personality_style, "heart");
  EXPECT_EQ(c->communication_style, "formal");
  EXPECT_EQ(c->mic_input_device_id, "mic-1");
  EXPECT_EQ(c->speaker_output_device_id, std::nullopt);
  EXPECT_EQ(c->output_volume, 1.0);
  EXPECT_EQ(c->speech_rate, 0.75);
  EXPECT_FALSE(c->muted);
  EXPECT_TRUE(c->sound_effects_enabled);
  EXPECT_TRUE(c->auto_start);
  EXPECT_FALSE(c->onboarding_completed);
  // Reading never writes back.
  EXPECT_EQ(query_text(store.conn(), "SELECT kesto_name || '|' || user_name FROM settings"), " KESTO |  Dewi  ");
}

// The table is rebuilt so that NULLs can be stored in the style, name and device columns. Then
// add_preference_columns adds whatever the test layout lacks so that load_app_config can select
// from it.
TEST(AppConfig, NullsInAnOlderLayoutFallBackToDefaults) {
  TempDb store;
  // Rebuild the row in a table whose style columns allow NULL.
  ASSERT_TRUE(store.conn().exec(
      "ALTER TABLE settings RENAME TO settings_new;"
      "CREATE TABLE settings (id INTEGER PRIMARY KEY, language TEXT NOT NULL, muted INTEGER, "
      "sound_effects_enabled INTEGER, user_name TEXT, user_about TEXT, onboarding_completed INTEGER, "
      "voice_profile TEXT, personality_style TEXT, communication_style TEXT, kesto_name TEXT, "
      "mic_input_device_id TEXT, speaker_output_device_id TEXT, output_volume REAL, speech_rate REAL, "
      "auto_start INTEGER);"
      "INSERT INTO settings VALUES (1, 'id', 0, 1, NULL, NULL, 1, NULL, NULL, NULL, NULL, NULL, NULL, -0.2, 3, 0);"));
  ASSERT_TRUE(db::add_preference_columns(store.conn()));  // those added since that layout
  auto c = db::load_app_config(store.conn());
  ASSERT_TRUE(c) << c.error();
  // NULL styles and names read as their defaults; the volume −0.2 is clamped up to 0.0 and the
  // rate 3 down to 2.4.
  EXPECT_EQ(c->voice_profile, "robot_f1");
  EXPECT_EQ(c->personality_style, "balance");
  EXPECT_EQ(c->communication_style, "casual");
  EXPECT_EQ(c->kesto_name, "Tavizo");
  EXPECT_EQ(c->output_volume, 0.0);
  EXPECT_EQ(c->speech_rate, 2.4);
  EXPECT_TRUE(c->onboarding_completed);
}

// The one read of the row that start-up payloads use gives what the two
// separate reads give: the same cleaned values, or the same first error.
TEST(SettingsRow, OneReadEqualsTheTwoSeparateReads) {
  // An empty string leaves the fresh row untouched. Each later statement breaks the window half,
  // the preference half, or both, so the ordering of errors is checked.
  const char* const rows[] = {
      "",
      "UPDATE settings SET width = 10, height = 5000, language = ' EN ', user_name = '  Dewi  ', "
      "kesto_name = ' KESTO ', voice_profile = 'Calm', output_volume = 1.7, muted = 2",
      "UPDATE settings SET width = -5",                          // the window settings' own error
      "UPDATE settings SET position_x = 'left', muted = 'yes'",  // both wrong: the window settings' error first
      "UPDATE settings SET muted = 'yes'",                       // the preferences' error, as they word it
      "UPDATE settings SET output_volume = 'loud'",
      "DELETE FROM settings",
  };
  for (const char* update : rows) {
    SCOPED_TRACE(update);
    TempDb store;
    ASSERT_TRUE(store.conn().exec(update));
    const auto row = db::load_settings_row(store.conn());
    const auto settings = db::load_settings(store.conn());
    const auto config = db::load_app_config(store.conn());
    if (settings && config) {
      ASSERT_TRUE(row) << row.error();
      EXPECT_EQ(row->settings, *settings);
      EXPECT_EQ(row->config, *config);
    } else {
      ASSERT_FALSE(row);
      // When both halves fail, the combined read must give the window settings' error, because the
      // window settings are checked first.
      EXPECT_EQ(row.error().text, settings ? config.error().text : settings.error().text);
      EXPECT_EQ(row.error().kind, settings ? config.error().kind : settings.error().kind);
    }
  }
}

// Every value is pushed outside its allowed form. The returned config and the stored row must both
// show the cleaned version, while the window columns stay as they were.
TEST(Preferences, UpdateCleansStoresAndReadsBack) {
  FakeClock clock;
  TempDb store(clock);
  clock.set_utc("2026-03-03T03:03:03");
  auto u = base_update();
  u.language = " EN ";
  u.user_name = fifty_emoji();
  u.user_about = "   ";
  u.kesto_name = " KESTO ";
  u.voice_profile = "ROBOT_M2";
  u.personality_style = "focused";
  u.communication_style = "gaul";
  u.mic_input_device_id = "  ";
  u.speaker_output_device_id = " spk ";
  u.output_volume = -0.2;
  u.speech_rate = 3;
  u.muted = true;
  u.sound_effects_enabled = false;
  u.auto_start = true;
  auto c = db::update_preferences(store.conn(), clock, u);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->language, "en");
  EXPECT_EQ(c->user_name->size(), 36u * 4);
  EXPECT_EQ(c->user_about, std::nullopt);
  EXPECT_EQ(c->kesto_name, "Tavizo");
  EXPECT_EQ(c->voice_profile, "robot_m2");
  // "focused" and "gaul" are not kept as given: the first reads back as "work" and the second
  // falls back to "casual".
  EXPECT_EQ(c->personality_style, "work");
  EXPECT_EQ(c->communication_style, "casual");
  EXPECT_EQ(c->mic_input_device_id, std::nullopt);
  EXPECT_EQ(c->speaker_output_device_id, "spk");
  // The clamps are stored as well as returned, so the row holds 0.0 and 2.4 rather than −0.2 and
  // 3.
  EXPECT_EQ(c->output_volume, 0.0);
  EXPECT_EQ(c->speech_rate, 2.4);
  EXPECT_TRUE(c->muted);
  EXPECT_FALSE(c->sound_effects_enabled);
  EXPECT_TRUE(c->auto_start);
  EXPECT_FALSE(c->onboarding_completed);
  // The row holds the cleaned values: NULL for blanks, the clamps, the stamp.
  EXPECT_EQ(query_text(store.conn(),
                       "SELECT language||'|'||ifnull(user_about,'NULL')||'|'||kesto_name||'|'||"
                       "ifnull(mic_input_device_id,'NULL')||'|'||output_volume||'|'||speech_rate||'|'||updated_at "
                       "FROM settings"),
            "en|NULL|Tavizo|NULL|0.0|2.4|2026-03-03T03:03:03+00:00");
  // The window columns are not touched.
  EXPECT_EQ(query_text(store.conn(), "SELECT width || 'x' || height FROM settings"), "240x240");
}

TEST(Preferences, CompanionNameCases) {
  struct Case {
    std::optional<std::string> given;
    const char* stored;
  } cases[] = {{std::nullopt, "Tavizo"},   {"  ", "Tavizo"},    {"Mochi", "Mochi"},
               {"kesto bot", "kesto bot"}, {"kesto", "Tavizo"}, {"  Robo  ", "Robo"}};
  for (const auto& c : cases) {
    FakeClock clock;
    TempDb store(clock);
    auto u = base_update();
    // An absent name is sent as the empty string, so the nullopt and blank cases both reach the
    // blank-name path.
    u.kesto_name = c.given.value_or("");
    auto cfg = db::update_preferences(store.conn(), clock, u);
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->kesto_name, c.stored);
    EXPECT_EQ(query_text(store.conn(), "SELECT kesto_name FROM settings"), c.stored);
  }
}

// complete_onboarding sets the flag; a later update_preferences leaves it set, and calling
// complete_onboarding again is harmless.
TEST(Preferences, OnboardingFlagOnlyChangedByCompleteOnboarding) {
  FakeClock clock;
  TempDb store(clock);
  auto c = db::complete_onboarding(store.conn(), clock, base_update());
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->onboarding_completed);
  c = db::update_preferences(store.conn(), clock, base_update());
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->onboarding_completed);
  c = db::complete_onboarding(store.conn(), clock, base_update());
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->onboarding_completed);
}

TEST(Preferences, MuteModeWritesOnlyMuteAndStamp) {
  FakeClock clock;
  TempDb store(clock);
  ASSERT_TRUE(db::update_preferences(store.conn(), clock, base_update()));
  clock.set_utc("2026-09-09T09:09:09");
  auto c = db::update_mute_mode(store.conn(), clock, true);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->muted);
  EXPECT_EQ(c->user_name, "Dewi");
  // The concatenation is the muted value 1 followed directly by the new stamp, which shows that
  // only those two columns changed.
  EXPECT_EQ(query_text(store.conn(), "SELECT muted || updated_at FROM settings"), "12026-09-09T09:09:09+00:00");
  c = db::update_mute_mode(store.conn(), clock, false);
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->muted);
}

// NaN volume falls back to 1.0 and an infinite rate is clamped to 2.4, so neither is written to
// the row.
TEST(Preferences, NonFiniteNumbersNeverReachTheRow) {
  FakeClock clock;
  TempDb store(clock);
  auto u = base_update();
  u.output_volume = std::numeric_limits<double>::quiet_NaN();
  u.speech_rate = std::numeric_limits<double>::infinity();
  auto c = db::update_preferences(store.conn(), clock, u);
  ASSERT_TRUE(c) << c.error();
  EXPECT_EQ(c->output_volume, 1.0);
  EXPECT_EQ(c->speech_rate, 2.4);
}

TEST(Preferences, FailedWriteChangesNothing) {
  FakeClock clock;
  TempDb store(clock);
  ASSERT_TRUE(db::update_preferences(store.conn(), clock, base_update()));
  // A second, read-only connection to the same file makes the UPDATE fail. The check afterwards,
  // made through the writable connection, shows the earlier name is still stored.
  auto ro = db::Connection::open(store.path(), SQLITE_OPEN_READONLY).value();
  auto u = base_update();
  u.user_name = "Other";
  auto c = db::update_preferences(ro, clock, u);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error(), "attempt to write a readonly database");
  EXPECT_EQ(query_text(store.conn(), "SELECT user_name FROM settings"), "Dewi");
}

}  // namespace
