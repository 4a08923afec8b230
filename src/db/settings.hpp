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

// How far a stored or given configuration is read generously. The settings
// take the page's aliases and any case of the language; a restored backup
// takes its value sets exactly ("calm", "playful" and "EN" are not theirs),
// and its legacy companion name is stored as it is, mapped on every read.
enum class ConfigReading { lenient, exact };

// Every value of the configuration cleaned: texts trimmed and cut, the value
// sets and ranges kept (the onboarding flag and the boolean settings as they are).
void clean_config(models::AppConfig& config, ConfigReading reading = ConfigReading::lenient);

// Cleans the values, writes them in one statement (onboarding_completed kept,
// whatever `values` holds), and returns the preferences read back. An empty
// companion name stores the default.
base::Result<models::AppConfig> update_preferences(Connection& conn, const models::Clock& clock,
                                                   const models::AppConfig& values);
// The same, also setting onboarding_completed.
base::Result<models::AppConfig> complete_onboarding(Connection& conn, const models::Clock& clock,
                                                    const models::AppConfig& values);
base::Result<models::AppConfig> update_mute_mode(Connection& conn, const models::Clock& clock, bool muted);

}  // namespace db
