#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "models/clock.hpp"
#include "models/records.hpp"

namespace db {

// ---- Value helpers (pure; trim Unicode white space, cut in characters) ----
// Trimmed, empty -> nullopt, else the first 36 characters.
std::optional<std::string> sanitize_name(std::string_view value);
// Trimmed, empty -> nullopt, else the first 280 characters.
std::optional<std::string> sanitize_user_about(std::string_view value);
// Trimmed, empty -> nullopt, else the first 240 characters.
std::optional<std::string> sanitize_audio_device_id(std::string_view value);
// Trimmed; the legacy name "kesto" (ASCII case ignored) -> "Tavizo";
// empty -> nullopt; else the first 36 characters.
std::optional<std::string> sanitize_kesto_name(std::string_view value);

// ---- Window settings ----
// Row 1; width at least 200 and height at least 206.
base::Result<models::WindowSettings> load_settings(Connection& conn);
// Stores the placement (size raised to the minimum) and the snapshot, stamped now.
base::Status save_settings(Connection& conn, const models::Clock& clock, const models::WindowSnapshotInput& snapshot,
                           int32_t position_x, int32_t position_y, uint32_t width, uint32_t height);

// ---- Preferences ----
// Row 1, every value cleaned and normalised on the way out (never written back).
base::Result<models::AppConfig> load_app_config(Connection& conn);

// Both of the above from one read of the row.
struct SettingsRow {
  models::WindowSettings settings;
  models::AppConfig config;
};
base::Result<SettingsRow> load_settings_row(Connection& conn);

// The fourteen values of the preference and onboarding commands.
struct PreferencesUpdate {
  std::string language;
  std::optional<std::string> user_name;
  std::optional<std::string> user_about;
  std::optional<std::string> kesto_name;
  bool muted = false;
  bool sound_effects_enabled = true;
  std::string voice_profile;
  std::string personality_style;
  std::string communication_style;
  std::optional<std::string> mic_input_device_id;
  std::optional<std::string> speaker_output_device_id;
  double output_volume = 1.0;
  double speech_rate = 1.0;
  bool auto_start = false;
};

// Cleans the values, writes them in one statement (onboarding_completed kept),
// and returns the preferences read back.
base::Result<models::AppConfig> update_preferences(Connection& conn, const models::Clock& clock,
                                                   const PreferencesUpdate& values);
// The same, also setting onboarding_completed.
base::Result<models::AppConfig> complete_onboarding(Connection& conn, const models::Clock& clock,
                                                    const PreferencesUpdate& values);
base::Result<models::AppConfig> update_mute_mode(Connection& conn, const models::Clock& clock, bool muted);

}  // namespace db
