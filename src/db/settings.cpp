#include "db/settings.hpp"

#include <algorithm>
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

std::optional<std::string> optional_cut(const std::optional<std::string>& value, std::size_t max_chars) {
  if (!value) return std::nullopt;
  return trimmed_cut(*value, max_chars);
}

base::Result<models::AppConfig> write_preferences(Connection& conn, const models::Clock& clock, const PreferencesUpdate& v,
                                            bool completes_onboarding) {
  std::string sql =
      "UPDATE settings SET language = ?1, user_name = ?2, user_about = ?3, kesto_name = ?4, muted = ?5, "
      "sound_effects_enabled = ?6, voice_profile = ?7, personality_style = ?8, communication_style = ?9, "
      "mic_input_device_id = ?10, speaker_output_device_id = ?11, output_volume = ?12, speech_rate = ?13, "
      "auto_start = ?14, updated_at = ?15";
  if (completes_onboarding) sql += ", onboarding_completed = 1";
  sql += " WHERE id = 1";

  std::string kesto_name(models::kDefaultKestoName);
  if (v.kesto_name) {
    if (auto cleaned = sanitize_kesto_name(*v.kesto_name)) kesto_name = std::move(*cleaned);
  }
  TRY(conn.execute(
      sql, models::normalize_language(v.language), optional_cut(v.user_name, kNameChars),
      optional_cut(v.user_about, kAboutChars), kesto_name, v.muted, v.sound_effects_enabled,
      models::normalize_voice_profile(v.voice_profile), models::normalize_personality_style(v.personality_style),
      models::normalize_communication_style(v.communication_style), optional_cut(v.mic_input_device_id, kDeviceIdChars),
      optional_cut(v.speaker_output_device_id, kDeviceIdChars), clamp_number(v.output_volume, models::kVolumeRange),
      clamp_number(v.speech_rate, models::kSpeechRateRange), v.auto_start, models::now_iso(clock)));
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

base::Result<models::WindowSettings> load_settings(Connection& conn) {
  static const std::string kSelect = "SELECT " + column_list<models::WindowSettings>() + " FROM settings WHERE id = 1";
  auto stmt = TRY(conn.prepare(kSelect));
  TRY(step_to_row(stmt));

  models::WindowSettings s;
  TRY(std::move(RowReader(stmt).record(s)).status());
  s.width = std::max(s.width, kMinWindowWidth);
  s.height = std::max(s.height, kMinWindowHeight);
  return s;
}

base::Status save_settings(Connection& conn, const models::Clock& clock, const models::WindowSnapshotInput& snapshot,
                     int32_t position_x, int32_t position_y, uint32_t width, uint32_t height) {
  return conn.execute(
      "UPDATE settings SET position_x = ?1, position_y = ?2, width = ?3, height = ?4, always_on_top = ?5, "
      "scale = ?6, opacity = ?7, updated_at = ?8 WHERE id = 1",
      position_x, position_y, std::max(width, kMinWindowWidth), std::max(height, kMinWindowHeight), snapshot.always_on_top,
      snapshot.scale, snapshot.opacity, models::now_iso(clock));
}

base::Result<models::AppConfig> load_app_config(Connection& conn) {
  auto stmt = TRY(conn.prepare(
      "SELECT language, muted, sound_effects_enabled, user_name, user_about, onboarding_completed, voice_profile, "
      "personality_style, communication_style, kesto_name, mic_input_device_id, speaker_output_device_id, "
      "output_volume, speech_rate, auto_start FROM settings WHERE id = 1"));
  TRY(step_to_row(stmt));

  std::string language;
  bool muted = false, sound_effects = false, onboarding = false, auto_start = false;
  std::optional<std::string> user_name, user_about, voice, personality, communication, kesto, mic, speaker;
  double volume = 1.0, rate = 1.0;
  RowReader r(stmt);
  r(language)(muted)(sound_effects)(user_name)(user_about)(onboarding)(voice)(personality)(communication);
  r(kesto)(mic)(speaker)(volume)(rate)(auto_start);
  TRY(std::move(r).status());

  models::AppConfig c;
  c.language = models::normalize_language(language);
  c.muted = muted;
  c.sound_effects_enabled = sound_effects;
  c.user_name = user_name ? sanitize_name(*user_name) : std::nullopt;
  c.user_about = user_about ? sanitize_user_about(*user_about) : std::nullopt;
  c.kesto_name = std::string(models::kDefaultKestoName);
  if (kesto) {
    if (auto cleaned = sanitize_kesto_name(*kesto)) c.kesto_name = std::move(*cleaned);
  }
  c.voice_profile = models::normalize_voice_profile(voice.value_or("robot_f1"));
  c.personality_style = models::normalize_personality_style(personality.value_or("balance"));
  c.communication_style = models::normalize_communication_style(communication.value_or("casual"));
  c.mic_input_device_id = mic ? sanitize_audio_device_id(*mic) : std::nullopt;
  c.speaker_output_device_id = speaker ? sanitize_audio_device_id(*speaker) : std::nullopt;
  c.output_volume = clamp_number(volume, models::kVolumeRange);
  c.speech_rate = clamp_number(rate, models::kSpeechRateRange);
  c.auto_start = auto_start;
  c.onboarding_completed = onboarding;
  return c;
}

base::Result<models::AppConfig> update_preferences(Connection& conn, const models::Clock& clock,
                                             const PreferencesUpdate& values) {
  return write_preferences(conn, clock, values, false);
}

base::Result<models::AppConfig> complete_onboarding(Connection& conn, const models::Clock& clock,
                                              const PreferencesUpdate& values) {
  return write_preferences(conn, clock, values, true);
}

base::Result<models::AppConfig> update_mute_mode(Connection& conn, const models::Clock& clock, bool muted) {
  auto written =
      conn.execute("UPDATE settings SET muted = ?1, updated_at = ?2 WHERE id = 1", muted, models::now_iso(clock));
  if (!written) return std::unexpected(written.error());
  return load_app_config(conn);
}

}  // namespace db
