#include "db/schema.hpp"

#include <optional>
#include <string>
#include <vector>
#include <utility>

#include <fmt/format.h>

#include "models/record_fields.hpp"
#include "models/time.hpp"

namespace db {

namespace {

// The tables as a store's first release made them. Columns come later through
// the migrations below: the profile's from its list, the preferences' from
// their field list (a preference added to that list gets its column in new and
// older stores alike, so it is not written here).
constexpr std::string_view kCreateTables = R"sql(
CREATE TABLE IF NOT EXISTS settings (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  position_x INTEGER NOT NULL DEFAULT 80,
  position_y INTEGER NOT NULL DEFAULT 80,
  width INTEGER NOT NULL DEFAULT 240,
  height INTEGER NOT NULL DEFAULT 240,
  always_on_top INTEGER NOT NULL DEFAULT 1,
  scale REAL NOT NULL DEFAULT 1.0,
  opacity REAL NOT NULL DEFAULT 1.0,
  language TEXT NOT NULL DEFAULT 'id',
  user_name TEXT,
  user_about TEXT,
  kesto_name TEXT NOT NULL DEFAULT 'Tavizo',
  muted INTEGER NOT NULL DEFAULT 0,
  sound_effects_enabled INTEGER NOT NULL DEFAULT 1,
  voice_profile TEXT NOT NULL DEFAULT 'robot_f1',
  personality_style TEXT NOT NULL DEFAULT 'balance',
  communication_style TEXT NOT NULL DEFAULT 'casual',
  mic_input_device_id TEXT,
  speaker_output_device_id TEXT,
  output_volume REAL NOT NULL DEFAULT 1.0,
  speech_rate REAL NOT NULL DEFAULT 1.0,
  auto_start INTEGER NOT NULL DEFAULT 0,
  onboarding_completed INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  role TEXT NOT NULL,
  content TEXT NOT NULL,
  emotion TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS memories (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  memory_type TEXT NOT NULL,
  content TEXT NOT NULL,
  importance_score REAL NOT NULL DEFAULT 0.5,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS voxa_profile (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  created_at TEXT NOT NULL,
  days_alive INTEGER NOT NULL DEFAULT 1,
  bond_level INTEGER NOT NULL DEFAULT 0,
  level INTEGER NOT NULL DEFAULT 1,
  level_xp INTEGER NOT NULL DEFAULT 0,
  conversation_count INTEGER NOT NULL DEFAULT 0,
  active_days INTEGER NOT NULL DEFAULT 1,
  last_seen_at TEXT NOT NULL,
  last_hunger_at TEXT NOT NULL DEFAULT '',
  last_energy_at TEXT NOT NULL DEFAULT '',
  milestone_data TEXT NOT NULL DEFAULT '[]',
  mood TEXT NOT NULL DEFAULT 'idle',
  hunger INTEGER NOT NULL DEFAULT 85,
  energy INTEGER NOT NULL DEFAULT 90,
  growth_stage TEXT NOT NULL DEFAULT 'newborn',
  last_nudge_at TEXT NOT NULL,
  activity_state TEXT NOT NULL DEFAULT 'idle',
  activity_until TEXT NOT NULL DEFAULT '',
  feed_cooldown_until TEXT NOT NULL DEFAULT '',
  rest_cooldown_until TEXT NOT NULL DEFAULT '',
  wake_pending INTEGER NOT NULL DEFAULT 0,
  active_session_started_at TEXT NOT NULL DEFAULT '',
  last_level_decay_at TEXT NOT NULL DEFAULT '',
  last_wellness_nudge_at TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS action_rate_limits (
  action TEXT PRIMARY KEY,
  window_started_at TEXT NOT NULL DEFAULT '',
  window_count INTEGER NOT NULL DEFAULT 0
);
)sql";

// One column to add if absent: its table, its name, and the type and constraint text handed to
// ALTER TABLE.
struct Migration {
  std::string_view table, column, definition;
};

// Profile columns that older files may lack, in the order they are added.
constexpr Migration kMigrations[] = {
    {"voxa_profile", "mood", "TEXT NOT NULL DEFAULT 'idle'"},
    {"voxa_profile", "level", "INTEGER NOT NULL DEFAULT 1"},
    {"voxa_profile", "level_xp", "INTEGER NOT NULL DEFAULT 0"},
    {"voxa_profile", "hunger", "INTEGER NOT NULL DEFAULT 85"},
    {"voxa_profile", "energy", "INTEGER NOT NULL DEFAULT 90"},
    {"voxa_profile", "growth_stage", "TEXT NOT NULL DEFAULT 'newborn'"},
    // SQLite adds a NOT NULL column only with a default.
    {"voxa_profile", "last_nudge_at", "TEXT NOT NULL DEFAULT ''"},
    {"voxa_profile", "activity_state", "TEXT NOT NULL DEFAULT 'idle'"},
    {"voxa_profile", "activity_until", "TEXT NOT NULL DEFAULT ''"},
    {"voxa_profile", "feed_cooldown_until", "TEXT NOT NULL DEFAULT ''"},
    {"voxa_profile", "rest_cooldown_until", "TEXT NOT NULL DEFAULT ''"},
    {"voxa_profile", "wake_pending", "INTEGER NOT NULL DEFAULT 0"},
    {"voxa_profile", "last_hunger_at", "TEXT NOT NULL DEFAULT ''"},
    {"voxa_profile", "last_energy_at", "TEXT NOT NULL DEFAULT ''"},
    {"voxa_profile", "active_session_started_at", "TEXT NOT NULL DEFAULT ''"},
    {"voxa_profile", "last_level_decay_at", "TEXT NOT NULL DEFAULT ''"},
    {"voxa_profile", "last_wellness_nudge_at", "TEXT NOT NULL DEFAULT ''"},
};
// Changing the list's length fails to compile until this count changes with it.
static_assert(std::size(kMigrations) == 17);

// A stored preference's column: its SQLite type, and NOT NULL with the
// record's default unless it may be absent (a default is what ALTER TABLE
// fills an existing row with).
std::string column_definition(bool v) {
  // Booleans are stored as integers, so a default of true gives "INTEGER NOT NULL DEFAULT 1".
  return fmt::format("INTEGER NOT NULL DEFAULT {}", v ? 1 : 0);
}
std::string column_definition(double v) {
  std::string literal = fmt::format("{}", v);
  // fmt prints 1.0 as "1", which gets ".0" appended so the literal reads as a real; 0.75 already
  // has a dot and stays as it is.
  if (literal.find_first_of(".e") == std::string::npos) literal += ".0";
  return "REAL NOT NULL DEFAULT " + literal;
}
std::string column_definition(const std::string& v) {
  std::string quoted = "'";
  // Quotes are doubled as SQL string literals require, so O'Neil is written 'O''Neil'.
  for (const char c : v) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return "TEXT NOT NULL DEFAULT " + quoted + "'";
}
// A value that may be absent gets a plain nullable TEXT column with no default.
std::string column_definition(const std::optional<std::string>&) {
  return "TEXT";
}

// Every stored field of the preferences, as its settings column.
std::vector<std::pair<std::string, std::string>> preference_columns() {
  std::vector<std::pair<std::string, std::string>> out;
  // Default-constructed, so each visited member holds the record's default, which becomes the
  // column's DEFAULT; derived fields are not stored and get no column.
  const models::AppConfig defaults;
  models::visit_fields(defaults, [&out](std::string_view key, const auto& member, models::FieldUse use) {
    if (use != models::FieldUse::derived) out.emplace_back(std::string(key), column_definition(member));
  });
  return out;
}

// ?1 fills updated_at; OR IGNORE leaves an existing row 1 untouched, so rerunning keeps stored
// settings.
constexpr std::string_view kSeedSettings = "INSERT OR IGNORE INTO settings (id, updated_at) VALUES (1, ?1)";

// A missing, blank or legacy ('kesto' in any case) companion name becomes 'Tavizo'.
constexpr std::string_view kRepairKestoName =
    "UPDATE settings SET kesto_name = 'Tavizo' WHERE id = 1 AND (kesto_name IS NULL OR TRIM(kesto_name) = '' OR "
    "LOWER(TRIM(kesto_name)) = 'kesto')";

// Every timestamp column gets the same ?1, and the milestone list starts with alive_1d; OR IGNORE
// keeps an existing profile as it is.
constexpr std::string_view kSeedProfile =
    "INSERT OR IGNORE INTO voxa_profile (id, created_at, last_seen_at, last_hunger_at, last_energy_at, "
    "last_nudge_at, active_session_started_at, last_level_decay_at, last_wellness_nudge_at, milestone_data) "
    "VALUES (1, ?1, ?1, ?1, ?1, ?1, ?1, ?1, ?1, '[\"alive_1d\"]')";

// A companion never talked to, on its first day, starts with no bond.
constexpr std::string_view kRepairFirstDayBond =
    "UPDATE voxa_profile SET bond_level = 0 WHERE id = 1 AND conversation_count = 0 AND days_alive <= 1 AND "
    "bond_level <= 20";

}  // namespace

base::Status ensure_column(Connection& conn, std::string_view table, std::string_view column,
                           std::string_view definition) {
  auto stmt = TRY(conn.prepare(fmt::format("PRAGMA table_info({})", table)));
  for (;;) {
    auto row = TRY(stmt.step());
    if (!row) break;
    // Compared exactly; a match means there is nothing to add.
    if (stmt.text(1) == column) return {};
  }
  // Existing rows take the definition's default, which is why NOT NULL columns carry one.
  return conn.exec(fmt::format("ALTER TABLE {} ADD COLUMN {} {}", table, column, definition));
}

base::Status add_preference_columns(Connection& conn) {
  // Built once per process from the field list.
  static const auto kPreferenceColumns = preference_columns();
  // Stops at the first column that fails; ALTERs already run stay applied.
  for (const auto& [column, definition] : kPreferenceColumns) TRY(ensure_column(conn, "settings", column, definition));
  return {};
}

base::Status init_schema(Connection& conn, const models::Clock& clock) {
  // Tables must exist before columns are added, and columns before the seeds: kSeedProfile names
  // columns such as last_wellness_nudge_at that an older store only gains through the migrations.
  if (auto created = conn.exec(kCreateTables); !created) return created;
  if (auto added = add_preference_columns(conn); !added) return added;
  for (const Migration& m : kMigrations) {
    if (auto added = ensure_column(conn, m.table, m.column, m.definition); !added) return added;
  }
  // The clock is read separately for each seed.
  if (auto seeded = conn.execute(kSeedSettings, models::now_iso(clock)); !seeded) return seeded;
  // Runs after the seed, so a fresh row keeps its default name and an existing row with a blank or
  // legacy name is rewritten.
  if (auto repaired = conn.exec(kRepairKestoName); !repaired) return repaired;
  if (auto seeded = conn.execute(kSeedProfile, models::now_iso(clock)); !seeded) return seeded;
  // Runs on every start but changes only a row that matches all of its conditions.
  return conn.exec(kRepairFirstDayBond);
}

}  // namespace db
