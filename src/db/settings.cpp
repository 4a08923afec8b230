/*
 * Reads and writes row 1 of the settings table, which holds the window placement and the
 * preferences side by side. Readers select the columns listed for WindowSettings and/or AppConfig,
 * read them with RowReader in that order, and then clean them: the window size is raised to the
 * minimums and the preferences go through clean_config. Writers clean first as well, and
 * write_preferences returns load_app_config's reread, so callers see what a later load would give.
 * The sanitize_ helpers trim and cut text to the character limits these paths share.
 */
#include "db/settings.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "db/columns.hpp"
#include "models/limits.hpp"
#include "models/preferences.hpp"
#include "models/time.hpp"
#include "text/text.hpp"

namespace db {

namespace {

using models::kAboutChars;
using models::kDeviceIdChars;
using models::kMinWindowHeight;
using models::kMinWindowWidth;
using models::kNameChars;

// Trims and then cuts by characters, not bytes; blank input gives nullopt, never an empty string.
std::optional<std::string> trimmed_cut(std::string_view value, std::size_t max_chars) {
  const std::string_view t = text::trim(value);
  if (t.empty()) return std::nullopt;
  return std::string(text::take_chars(t, max_chars));
}

// Clamps into [lo, hi]. A NaN (which SQLite would store as NULL and refuse)
// takes the neutral 1.0, which lies inside both ranges used here.
double clamp_number(double v, models::Range range) {
  if (std::isnan(v)) return 1.0;
  return range.clamp(v);
}

// Every preference column but the onboarding flag, which only completing the
// onboarding sets (to 1); the update time after them.
base::Result<models::AppConfig> write_preferences(Connection& conn, const models::Clock& clock,
                                                  const models::AppConfig& v, bool completes_onboarding) {
  // The SET list holds numbered placeholders, so counting its '?' gives the last index and
  // updated_at takes the next one: with 20 placeholders it becomes ?21.
  static const std::string kAssignments = assignment_list<models::AppConfig>({"onboarding_completed"});
  // onboarding_completed is left out of the list and the bindings, so a plain update keeps the
  // stored flag; completing appends a literal 1.
  const std::string sql = "UPDATE settings SET " + kAssignments + ", updated_at = ?" +
                          std::to_string(std::ranges::count(kAssignments, '?') + 1) +
                          (completes_onboarding ? ", onboarding_completed = 1" : "") + " WHERE id = 1";
  auto stmt = TRY(conn.prepare(sql));
  models::AppConfig cleaned = v;
  // Cleaned with the default lenient reading before anything is bound.
  clean_config(cleaned);
  // bind_fields returns how many parameters it bound; the timestamp goes at the next index,
  // matching the ?N built above.
  const int bound = TRY(bind_fields(stmt, cleaned, {"onboarding_completed"}));
  TRY(stmt.bind(bound + 1, models::now_iso(clock)));
  TRY(stmt.run());
  // Returns the row as load_app_config reads and cleans it, not the values passed in.
  return load_app_config(conn);
}

}  // namespace

std::optional<std::string> sanitize_name(std::string_view value) {
  return trimmed_cut(value, kNameChars);
}

std::optional<std::string> sanitize_user_about(std::string_view value) {
  return trimmed_cut(value, kAboutChars);
}

std::optional<std::string> sanitize_audio_device_id(std::string_view value) {
  return trimmed_cut(value, kDeviceIdChars);
}

std::optional<std::string> sanitize_kesto_name(std::string_view value) {
  const std::string_view t = text::trim(value);
  // Only a 5-byte trim can match; the bytes are compared with "kesto" after folding ASCII A–Z
  // only, so "KeStO" maps to the default name.
  if (t.size() == 5) {
    bool legacy = true;
    for (std::size_t i = 0; i < 5; ++i) {
      char c = t[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      legacy = legacy && c == "kesto"[i];
    }
    if (legacy) return std::string(models::kDefaultKestoName);
  }
  if (t.empty()) return std::nullopt;
  return std::string(text::take_chars(t, kNameChars));
}

namespace {

// One of a value set whose first member is the default (trimmed, lower-cased).
template <std::size_t N>
std::string one_of(std::string_view value, const std::array<std::string_view, N>& set) {
  // Trimmed and lower-cased before the lookup; a value not in the set falls back to its first
  // member.
  const std::string v = text::trim_lower(value);
  return std::ranges::find(set, v) != set.end() ? v : std::string(set.front());
}

std::optional<std::string> optional_cut(const std::optional<std::string>& value, std::size_t max_chars) {
  // Absent stays absent; present but blank also becomes absent through trimmed_cut.
  if (!value) return std::nullopt;
  return trimmed_cut(*value, max_chars);
}

}  // namespace

void clean_config(models::AppConfig& c, ConfigReading reading) {
  const bool lenient = reading == ConfigReading::lenient;
  // The exact reading keeps only a byte-for-byte "en"; any other value becomes "id".
  c.language = lenient ? models::normalize_language(c.language) : c.language == "en" ? "en" : "id";
  c.user_name = optional_cut(c.user_name, kNameChars);
  c.user_about = optional_cut(c.user_about, kAboutChars);
  if (lenient) {
    c.kesto_name = sanitize_kesto_name(c.kesto_name).value_or(std::string(models::kDefaultKestoName));
  } else {
    // The exact reading has no legacy mapping: the name is kept as given, and the default applies
    // only when it is blank.
    c.kesto_name = trimmed_cut(c.kesto_name, kNameChars).value_or(std::string(models::kDefaultKestoName));
  }
  c.voice_profile =
      lenient ? models::normalize_voice_profile(c.voice_profile) : one_of(c.voice_profile, models::kVoiceProfiles);
  c.personality_style = lenient ? models::normalize_personality_style(c.personality_style)
                                : one_of(c.personality_style, models::kPersonalityStyles);
  // Normalised the same way under both readings.
  c.communication_style = models::normalize_communication_style(c.communication_style);
  c.mic_input_device_id = optional_cut(c.mic_input_device_id, kDeviceIdChars);
  c.speaker_output_device_id = optional_cut(c.speaker_output_device_id, kDeviceIdChars);
  // Clamped into their ranges, with NaN becoming 1.0.
  c.output_volume = clamp_number(c.output_volume, models::kVolumeRange);
  c.speech_rate = clamp_number(c.speech_rate, models::kSpeechRateRange);
}

namespace {

// The window settings' columns, read left to right.
void read_settings(RowReader& r, models::WindowSettings& s) {
  r.record(s);
}

void clean_settings(models::WindowSettings& s) {
  // Also applied on read, so a stored size below the minimum is raised.
  s.width = std::max(s.width, kMinWindowWidth);
  s.height = std::max(s.height, kMinWindowHeight);
}

// The preferences' columns, read left to right. A text column an older store
// left NULL reads as the record's default.
void read_config(RowReader& r, models::AppConfig& c) {
  // Each visited field consumes the next column, in visiting order.
  models::visit_fields(c, [&r](std::string_view, auto& member, models::FieldUse) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>) {
      std::optional<std::string> stored;
      // Strings are read as optional, so a NULL leaves the member's default in place.
      r(stored);
      if (stored) member = std::move(*stored);
    } else {
      r(member);
    }
  });
}

}  // namespace

base::Result<models::WindowSettings> load_settings(Connection& conn) {
  static const std::string kSelect = "SELECT " + column_list<models::WindowSettings>() + " FROM settings WHERE id = 1";
  auto stmt = TRY(conn.cached(kSelect));
  // Fails when row 1 is missing.
  TRY(step_to_row(stmt));

  models::WindowSettings s;
  RowReader r(stmt);
  read_settings(r, s);
  // Reader errors are checked only after all columns have been read.
  TRY(std::move(r).status());
  clean_settings(s);
  return s;
}

base::Status save_settings(Connection& conn, const models::Clock& clock, const models::WindowSnapshotInput& snapshot,
                           int32_t position_x, int32_t position_y, uint32_t width, uint32_t height) {
  // Only the size is raised to the minimums; the position is stored as given.
  return conn.execute_cached(
      "UPDATE settings SET position_x = ?1, position_y = ?2, width = ?3, height = ?4, always_on_top = ?5, "
      "scale = ?6, opacity = ?7, updated_at = ?8 WHERE id = 1",
      position_x, position_y, std::max(width, kMinWindowWidth), std::max(height, kMinWindowHeight),
      snapshot.always_on_top, snapshot.scale, snapshot.opacity, models::now_iso(clock));
}

base::Result<models::AppConfig> load_app_config(Connection& conn) {
  static const std::string kSelect = "SELECT " + column_list<models::AppConfig>() + " FROM settings WHERE id = 1";
  auto stmt = TRY(conn.cached(kSelect));
  TRY(step_to_row(stmt));

  models::AppConfig c;
  RowReader r(stmt);
  read_config(r, c);
  TRY(std::move(r).status());
  clean_config(c);
  return c;
}

base::Result<SettingsRow> load_settings_row(Connection& conn) {
  static const std::string kSelect = "SELECT " + column_list<models::WindowSettings>() + ", " +
                                     column_list<models::AppConfig>() + " FROM settings WHERE id = 1";
  auto stmt = TRY(conn.cached(kSelect));
  TRY(step_to_row(stmt));

  SettingsRow row;
  RowReader settings(stmt);
  read_settings(settings, row.settings);
  TRY(std::move(settings).status());
  // The preferences' columns follow the window's in the same select, so this reader starts where
  // the first one stopped.
  RowReader config(stmt, settings.next_column());
  read_config(config, row.config);
  if (std::move(config).status()) {
    clean_config(row.config);
  } else {
    // The preferences' own read, so its error names the columns as it does.
    stmt = Statement();
    row.config = TRY(load_app_config(conn));
  }
  // The window size is cleaned on both paths, after the preferences.
  clean_settings(row.settings);
  return row;
}

base::Result<models::AppConfig> update_preferences(Connection& conn, const models::Clock& clock,
                                                   const models::AppConfig& values) {
  // false: the stored onboarding flag is left as it is.
  return write_preferences(conn, clock, values, false);
}

base::Result<models::AppConfig> complete_onboarding(Connection& conn, const models::Clock& clock,
                                                    const models::AppConfig& values) {
  return write_preferences(conn, clock, values, true);
}

base::Result<models::AppConfig> update_mute_mode(Connection& conn, const models::Clock& clock, bool muted) {
  // Only muted and updated_at change; the cleaned preferences are read back.
  TRY(conn.execute_cached("UPDATE settings SET muted = ?1, updated_at = ?2 WHERE id = 1", muted,
                          models::now_iso(clock)));
  return load_app_config(conn);
}

}  // namespace db
