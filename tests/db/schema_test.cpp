#include "db/schema.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/record_fields.hpp"

#include "support/fake_clock.hpp"
#include "support/store_snapshot.hpp"
#include "support/temp_db.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::FakeClock;
using testing_support::TempDb;
using testing_support::TempDir;

struct Column {
  std::string name, type;
  bool not_null;
  std::string default_value;  // "<none>" when the column has no default
  // This is the column's position in the primary key, or 0 when it is not part of it.
  int pk;
  bool operator==(const Column&) const = default;
};

// gtest prints this when column lists differ.
std::ostream& operator<<(std::ostream& os, const Column& c) {
  return os << c.name << " " << c.type << (c.not_null ? " NOT NULL" : "") << " DEFAULT " << c.default_value
            << " pk=" << c.pk;
}

std::vector<Column> columns_of(db::Connection& conn, const std::string& table) {
  std::vector<Column> out;
  auto stmt = conn.prepare("PRAGMA table_info(" + table + ")");
  EXPECT_TRUE(stmt) << stmt.error();
  while (stmt && stmt->step().value_or(false)) {
    out.push_back({stmt->text(1), stmt->text(2), stmt->int64(3) != 0, stmt->is_null(4) ? "<none>" : stmt->text(4),
                   static_cast<int>(stmt->int64(5))});
  }
  return out;
}

// Returns the first column of the first row as text, with sentinels so a missing row or a NULL
// fails a text comparison visibly.
std::string query_text(db::Connection& conn, const std::string& sql) {
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt) << sql << ": " << stmt.error();
  if (!stmt || !stmt->step().value_or(false)) return "<no row>";
  return stmt->is_null(0) ? "<null>" : stmt->text(0);
}

// -999 marks no row or a failed prepare, a value no count or id checked here takes.
int64_t query_int(db::Connection& conn, const std::string& sql) {
  auto stmt = conn.prepare(sql);
  EXPECT_TRUE(stmt) << sql << ": " << stmt.error();
  if (!stmt || !stmt->step().value_or(false)) return -999;
  return stmt->int64(0);
}

// A preference's column as its field makes it: the type, and NOT NULL with the
// record's default unless the field may be absent.
Column preference_column(std::string_view key, bool v) {
  return {std::string(key), "INTEGER", true, v ? "1" : "0", 0};
}
// Doubles are printed the way table_info shows REAL defaults. std::to_string gives six decimals,
// trailing zeros are cut, and a bare point gets one zero back: 1.0 becomes "1.000000", then "1.",
// then "1.0", and 0.75 becomes "0.75".
Column preference_column(std::string_view key, double v) {
  std::string literal = std::to_string(v);
  literal.erase(literal.find_last_not_of('0') + 1);
  if (literal.back() == '.') literal += '0';
  return {std::string(key), "REAL", true, literal, 0};
}
// Text defaults are single-quoted, as table_info shows them.
Column preference_column(std::string_view key, const std::string& v) {
  return {std::string(key), "TEXT", true, "'" + v + "'", 0};
}
// An optional preference is a nullable TEXT column with no default, whatever its value.
Column preference_column(std::string_view key, const std::optional<std::string>&) {
  return {std::string(key), "TEXT", false, "<none>", 0};
}

// The first release's settings columns, then every preference of the field
// list added since, in the list's order.
std::vector<Column> with_later_preferences(std::vector<Column> first) {
  // A value-initialised config supplies the defaults, so each added column's expected default is
  // the field's own default.
  const models::AppConfig defaults;
  models::visit_fields(defaults, [&first](std::string_view key, const auto& member, models::FieldUse) {
    // Keys already in the first list keep their place; the rest are appended in visit order, so a
    // fresh table must list them after updated_at in that order.
    if (std::ranges::none_of(first, [key](const Column& c) { return c.name == key; })) {
      first.push_back(preference_column(key, member));
    }
  });
  return first;
}

// Sorting by name lets a table whose columns were appended in another order be compared with a
// fresh one.
std::vector<Column> by_name(std::vector<Column> columns) {
  std::ranges::sort(columns, {}, &Column::name);
  return columns;
}

// A fresh store must hold exactly these five tables besides sqlite_sequence, with these columns in
// this order. Settings and voxa_profile each hold one seeded row stamped with the clock.
TEST(InitSchema, FreshFileGetsExactlyTheTablesColumnsAndSeeds) {
  FakeClock clock(FakeClock::utc("2026-02-03T04:05:06"));
  TempDb store(clock);
  auto& conn = store.conn();

  const std::vector<Column> settings = {
      {"id", "INTEGER", false, "<none>", 1},
      {"position_x", "INTEGER", true, "80", 0},
      {"position_y", "INTEGER", true, "80", 0},
      {"width", "INTEGER", true, "240", 0},
      {"height", "INTEGER", true, "240", 0},
      {"always_on_top", "INTEGER", true, "1", 0},
      {"scale", "REAL", true, "1.0", 0},
      {"opacity", "REAL", true, "1.0", 0},
      {"language", "TEXT", true, "'id'", 0},
      {"user_name", "TEXT", false, "<none>", 0},
      {"user_about", "TEXT", false, "<none>", 0},
      {"kesto_name", "TEXT", true, "'Tavizo'", 0},
      {"muted", "INTEGER", true, "0", 0},
      {"sound_effects_enabled", "INTEGER", true, "1", 0},
      {"voice_profile", "TEXT", true, "'robot_f1'", 0},
      {"personality_style", "TEXT", true, "'balance'", 0},
      {"communication_style", "TEXT", true, "'casual'", 0},
      {"mic_input_device_id", "TEXT", false, "<none>", 0},
      {"speaker_output_device_id", "TEXT", false, "<none>", 0},
      {"output_volume", "REAL", true, "1.0", 0},
      {"speech_rate", "REAL", true, "1.0", 0},
      {"auto_start", "INTEGER", true, "0", 0},
      {"onboarding_completed", "INTEGER", true, "0", 0},
      {"updated_at", "TEXT", true, "<none>", 0},
  };
  EXPECT_EQ(columns_of(conn, "settings"), with_later_preferences(settings));

  const std::vector<Column> profile = {
      {"id", "INTEGER", false, "<none>", 1},
      {"created_at", "TEXT", true, "<none>", 0},
      {"days_alive", "INTEGER", true, "1", 0},
      {"bond_level", "INTEGER", true, "0", 0},
      {"level", "INTEGER", true, "1", 0},
      {"level_xp", "INTEGER", true, "0", 0},
      {"conversation_count", "INTEGER", true, "0", 0},
      {"active_days", "INTEGER", true, "1", 0},
      {"last_seen_at", "TEXT", true, "<none>", 0},
      {"last_hunger_at", "TEXT", true, "''", 0},
      {"last_energy_at", "TEXT", true, "''", 0},
      {"milestone_data", "TEXT", true, "'[]'", 0},
      {"mood", "TEXT", true, "'idle'", 0},
      {"hunger", "INTEGER", true, "85", 0},
      {"energy", "INTEGER", true, "90", 0},
      {"growth_stage", "TEXT", true, "'newborn'", 0},
      {"last_nudge_at", "TEXT", true, "<none>", 0},
      {"activity_state", "TEXT", true, "'idle'", 0},
      {"activity_until", "TEXT", true, "''", 0},
      {"feed_cooldown_until", "TEXT", true, "''", 0},
      {"rest_cooldown_until", "TEXT", true, "''", 0},
      {"wake_pending", "INTEGER", true, "0", 0},
      {"active_session_started_at", "TEXT", true, "''", 0},
      {"last_level_decay_at", "TEXT", true, "''", 0},
      {"last_wellness_nudge_at", "TEXT", true, "''", 0},
  };
  EXPECT_EQ(columns_of(conn, "voxa_profile"), profile);

  // The AUTOINCREMENT id columns report pk 1.
  EXPECT_EQ(columns_of(conn, "messages"), (std::vector<Column>{{"id", "INTEGER", false, "<none>", 1},
                                                               {"role", "TEXT", true, "<none>", 0},
                                                               {"content", "TEXT", true, "<none>", 0},
                                                               {"emotion", "TEXT", true, "<none>", 0},
                                                               {"created_at", "TEXT", true, "<none>", 0}}));
  EXPECT_EQ(columns_of(conn, "memories"), (std::vector<Column>{{"id", "INTEGER", false, "<none>", 1},
                                                               {"memory_type", "TEXT", true, "<none>", 0},
                                                               {"content", "TEXT", true, "<none>", 0},
                                                               {"importance_score", "REAL", true, "0.5", 0},
                                                               {"created_at", "TEXT", true, "<none>", 0},
                                                               {"updated_at", "TEXT", true, "<none>", 0}}));
  // The text primary key gets a sqlite_autoindex, which the master listing below filters out.
  EXPECT_EQ(columns_of(conn, "action_rate_limits"), (std::vector<Column>{{"action", "TEXT", false, "<none>", 1},
                                                                         {"window_started_at", "TEXT", true, "''", 0},
                                                                         {"window_count", "INTEGER", true, "0", 0}}));

  // No indexes, triggers or views beyond the tables (and SQLite's own sequence table).
  EXPECT_EQ(query_text(conn,
                       "SELECT group_concat(type || ':' || name, ',') FROM (SELECT * FROM sqlite_master "
                       "WHERE name NOT LIKE 'sqlite_autoindex%' ORDER BY name)"),
            "table:action_rate_limits,table:memories,table:messages,table:settings,table:sqlite_sequence,"
            "table:voxa_profile");

  const std::string now = "2026-02-03T04:05:06+00:00";
  EXPECT_EQ(query_int(conn, "SELECT count(*) FROM settings"), 1);
  EXPECT_EQ(query_text(conn, "SELECT updated_at FROM settings WHERE id = 1"), now);
  EXPECT_EQ(query_text(conn, "SELECT kesto_name FROM settings"), "Tavizo");
  EXPECT_EQ(query_int(conn, "SELECT count(*) FROM voxa_profile"), 1);
  // Every seeded timestamp is the clock's time, including those whose column default is empty
  // text.
  EXPECT_EQ(query_text(conn,
                       "SELECT created_at||'|'||last_seen_at||'|'||last_hunger_at||'|'||last_energy_at||'|'||"
                       "last_nudge_at||'|'||active_session_started_at||'|'||last_level_decay_at||'|'||"
                       "last_wellness_nudge_at FROM voxa_profile"),
            now + "|" + now + "|" + now + "|" + now + "|" + now + "|" + now + "|" + now + "|" + now);
  // The concatenation fixes each seed value. After the list come days 1, bond 0, level 1,
  // experience 0, conversations 0 and active days 1, giving "101001". Then follow mood, hunger 85,
  // energy 90, stage and activity; the three empty deadlines show as "[]", and wake_pending is 0.
  EXPECT_EQ(query_text(conn,
                       "SELECT milestone_data||days_alive||bond_level||level||level_xp||conversation_count||"
                       "active_days||mood||hunger||energy||growth_stage||activity_state||'['||activity_until||"
                       "feed_cooldown_until||rest_cooldown_until||']'||wake_pending FROM voxa_profile"),
            "[\"alive_1d\"]101001idle8590newbornidle[]0");
  for (const char* table : {"messages", "memories", "action_rate_limits"}) {
    EXPECT_EQ(query_int(conn, std::string("SELECT count(*) FROM ") + table), 0) << table;
  }
}

// A file with four early tables and a row in each is migrated in place. Settings gains every
// preference column, the profile reaches 25 columns and action_rate_limits is created. Stored
// values survive while new columns take their defaults.
TEST(InitSchema, OldestLayoutGainsEveryMigratedColumnAndKeepsItsRows) {
  TempDir dir;
  auto conn = db::Connection::open(dir / "old.sqlite3").value();
  ASSERT_TRUE(conn.exec(R"sql(
    CREATE TABLE settings (id INTEGER PRIMARY KEY CHECK (id = 1), position_x INTEGER NOT NULL DEFAULT 80,
      position_y INTEGER NOT NULL DEFAULT 80, width INTEGER NOT NULL DEFAULT 240, height INTEGER NOT NULL DEFAULT 240,
      always_on_top INTEGER NOT NULL DEFAULT 1, scale REAL NOT NULL DEFAULT 1.0, opacity REAL NOT NULL DEFAULT 1.0,
      updated_at TEXT NOT NULL);
    CREATE TABLE voxa_profile (id INTEGER PRIMARY KEY CHECK (id = 1), created_at TEXT NOT NULL,
      days_alive INTEGER NOT NULL DEFAULT 1, bond_level INTEGER NOT NULL DEFAULT 0,
      conversation_count INTEGER NOT NULL DEFAULT 0, active_days INTEGER NOT NULL DEFAULT 1,
      last_seen_at TEXT NOT NULL, milestone_data TEXT NOT NULL DEFAULT '[]');
    CREATE TABLE messages (id INTEGER PRIMARY KEY AUTOINCREMENT, role TEXT NOT NULL, content TEXT NOT NULL,
      emotion TEXT NOT NULL, created_at TEXT NOT NULL);
    CREATE TABLE memories (id INTEGER PRIMARY KEY AUTOINCREMENT, memory_type TEXT NOT NULL, content TEXT NOT NULL,
      importance_score REAL NOT NULL DEFAULT 0.5, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);
    INSERT INTO settings VALUES (1, 12, -34, 300, 320, 0, 1.5, 0.8, '2024-01-01T00:00:00+00:00');
    INSERT INTO voxa_profile VALUES (1, '2024-01-01T00:00:00+00:00', 9, 33, 4, 5, '2024-01-09T00:00:00+00:00',
      '["alive_1d","alive_7d"]');
    INSERT INTO messages (role, content, emotion, created_at) VALUES ('user', 'halo', 'thinking', 'x');
    INSERT INTO memories (memory_type, content, created_at, updated_at) VALUES ('identity', 'Dewi', 'a', 'b');
  )sql"));

  FakeClock clock;
  ASSERT_TRUE(db::init_schema(conn, clock));

  // Every column a new store has, with the same type, null rule and default.
  TempDb fresh(clock);
  // Columns added to an existing table come after its old ones, so their order can differ from a
  // fresh file's; hence the comparison by name.
  EXPECT_EQ(by_name(columns_of(conn, "settings")), by_name(columns_of(fresh.conn(), "settings")));
  EXPECT_EQ(columns_of(conn, "voxa_profile").size(), 25u);
  // Old values keep their place, added preferences show their defaults, and the nullable ones are
  // NULL, printed as N.
  EXPECT_EQ(query_text(conn,
                       "SELECT position_x||','||position_y||','||width||','||height||','||always_on_top||','||scale||"
                       "','||opacity||','||updated_at||','||language||','||ifnull(user_name,'N')||','||"
                       "ifnull(user_about,'N')||','||kesto_name||','||muted||','||sound_effects_enabled||','||"
                       "voice_profile||','||personality_style||','||communication_style||','||"
                       "ifnull(mic_input_device_id,'N')||','||ifnull(speaker_output_device_id,'N')||','||"
                       "output_volume||','||speech_rate||','||auto_start||','||onboarding_completed FROM settings"),
            "12,-34,300,320,0,1.5,0.8,2024-01-01T00:00:00+00:00,id,N,N,Tavizo,0,1,robot_f1,balance,casual,N,N,"
            "1.0,1.0,0,0");
  // Added profile timestamps and deadlines come out as empty text, not the clock's time as in a
  // fresh seed, so the bracketed groups read "[]".
  EXPECT_EQ(query_text(conn,
                       "SELECT created_at||','||days_alive||','||bond_level||','||conversation_count||','||"
                       "active_days||','||last_seen_at||','||milestone_data||','||mood||','||level||','||level_xp||"
                       "','||hunger||','||energy||','||growth_stage||',['||last_nudge_at||'],'||activity_state||"
                       "',['||activity_until||feed_cooldown_until||rest_cooldown_until||last_hunger_at||"
                       "last_energy_at||active_session_started_at||last_level_decay_at||last_wellness_nudge_at||"
                       "'],'||wake_pending FROM voxa_profile"),
            "2024-01-01T00:00:00+00:00,9,33,4,5,2024-01-09T00:00:00+00:00,[\"alive_1d\",\"alive_7d\"],idle,1,0,85,90,"
            "newborn,[],idle,[],0");
  EXPECT_EQ(query_int(conn, "SELECT count(*) FROM messages"), 1);
  EXPECT_EQ(query_int(conn, "SELECT count(*) FROM memories"), 1);
  EXPECT_EQ(columns_of(conn, "action_rate_limits").size(), 3u);
  EXPECT_EQ(query_int(conn, "SELECT count(*) FROM voxa_profile"), 1);  // the seed did not replace the row
}

// Only absent columns are added: language keeps index 9 and its stored 'en', while the name
// 'kesto' is replaced with the default.
TEST(InitSchema, PartlyMigratedFileGainsOnlyWhatIsMissing) {
  TempDir dir;
  auto conn = db::Connection::open(dir / "mid.sqlite3").value();
  ASSERT_TRUE(conn.exec(R"sql(
    CREATE TABLE settings (id INTEGER PRIMARY KEY CHECK (id = 1), position_x INTEGER NOT NULL DEFAULT 80,
      position_y INTEGER NOT NULL DEFAULT 80, width INTEGER NOT NULL DEFAULT 240, height INTEGER NOT NULL DEFAULT 240,
      always_on_top INTEGER NOT NULL DEFAULT 1, scale REAL NOT NULL DEFAULT 1.0, opacity REAL NOT NULL DEFAULT 1.0,
      updated_at TEXT NOT NULL, language TEXT NOT NULL DEFAULT 'id', kesto_name TEXT NOT NULL DEFAULT 'kesto');
    INSERT INTO settings (id, updated_at, language, kesto_name) VALUES (1, 'u', 'en', 'kesto');
  )sql"));
  FakeClock clock;
  ASSERT_TRUE(db::init_schema(conn, clock));
  const auto cols = columns_of(conn, "settings");
  // A temporary fresh store supplies the full column count.
  EXPECT_EQ(cols.size(), columns_of(TempDb(clock).conn(), "settings").size());
  EXPECT_EQ(cols[9].name, "language");  // kept where it was
  EXPECT_EQ(query_text(conn, "SELECT language || kesto_name FROM settings"), "enTavizo");
}

// The default replaces the stored name only if, after trimming spaces and ignoring case, it is
// empty or equals 'kesto'. Names that merely contain it, or that keep a tab, stay as they are.
TEST(InitSchema, RepairsBlankAndLegacyCompanionNamesOnly) {
  struct Case {
    const char* stored;  // nullptr = NULL
    const char* after;
  } cases[] = {{"", "Tavizo"},      {"   ", "Tavizo"},     {"kesto", "Tavizo"},
               {"KESTO", "Tavizo"}, {" Kesto ", "Tavizo"}, {"kesto bot", "kesto bot"},
               {"Mochi", "Mochi"},  {"\tkesto", "\tkesto"}};  // SQLite's TRIM removes spaces only
  for (const auto& c : cases) {
    TempDb store;
    auto& conn = store.conn();
    // The name is bound as parameter 1, so its spaces and case reach the column unchanged.
    ASSERT_TRUE(conn.execute("UPDATE settings SET kesto_name = ?1", std::string(c.stored)));
    FakeClock clock;
    ASSERT_TRUE(db::init_schema(conn, clock));
    EXPECT_EQ(query_text(conn, "SELECT kesto_name FROM settings"), c.after) << "[" << c.stored << "]";
  }

  // A NULL name is only possible in a file whose column allowed it.
  TempDir dir;
  // This settings table allows a NULL kesto_name and holds one. Init adds the missing columns and
  // replaces the NULL with the default.
  auto conn = db::Connection::open(dir / "null.sqlite3").value();
  ASSERT_TRUE(
      conn.exec("CREATE TABLE settings (id INTEGER PRIMARY KEY CHECK (id = 1), position_x INTEGER NOT NULL DEFAULT 80,"
                " position_y INTEGER NOT NULL DEFAULT 80, width INTEGER NOT NULL DEFAULT 240,"
                " height INTEGER NOT NULL DEFAULT 240, always_on_top INTEGER NOT NULL DEFAULT 1,"
                " scale REAL NOT NULL DEFAULT 1.0, opacity REAL NOT NULL DEFAULT 1.0, updated_at TEXT NOT NULL,"
                " kesto_name TEXT);"
                "INSERT INTO settings (id, updated_at) VALUES (1, 'u');"));
  FakeClock clock;
  ASSERT_TRUE(db::init_schema(conn, clock));
  EXPECT_EQ(query_text(conn, "SELECT kesto_name FROM settings"), "Tavizo");
}

// The bond resets to 0 only with no conversations, a day count of 1 or less, and a bond of 20 or
// less. Each other case moves one of these by one step and keeps the bond.
TEST(InitSchema, ClearsTheBondOfAnUntouchedFirstDayCompanionOnly) {
  struct Case {
    int conversations, days, bond, after;
  } cases[] = {{0, 1, 20, 0}, {0, 0, 5, 0}, {0, 1, 21, 21}, {1, 1, 20, 20}, {0, 2, 20, 20}};
  for (const auto& c : cases) {
    TempDb store;
    auto& conn = store.conn();
    ASSERT_TRUE(conn.execute("UPDATE voxa_profile SET conversation_count = ?1, days_alive = ?2, bond_level = ?3",
                             c.conversations, c.days, c.bond));
    FakeClock clock;
    ASSERT_TRUE(db::init_schema(conn, clock));
    EXPECT_EQ(query_int(conn, "SELECT bond_level FROM voxa_profile"), c.after)
        << c.conversations << " conversations, day " << c.days << ", bond " << c.bond;
  }
}

// A second run on an up-to-date store must change no rows, even 30 hours later. It must not
// restamp updated_at, and no repair may fire on a name of 'Mochi' or a bond of 50.
TEST(InitSchema, SecondRunChangesNothing) {
  FakeClock clock;
  TempDb store(clock);
  auto& conn = store.conn();
  ASSERT_TRUE(
      conn.exec("INSERT INTO messages (role, content, emotion, created_at) VALUES ('user','a','idle','t');"
                "UPDATE settings SET kesto_name = 'Mochi'; UPDATE voxa_profile SET bond_level = 50;"));
  const std::string before = testing_support::store_snapshot(conn);
  // sqlite3_total_changes counts rows changed through this connection, so any touched row raises
  // it, even one rewritten with the same value.
  const int changes_before = sqlite3_total_changes(conn.raw());
  clock.advance(std::chrono::hours(30));
  ASSERT_TRUE(db::init_schema(conn, clock));
  EXPECT_EQ(sqlite3_total_changes(conn.raw()), changes_before);
  EXPECT_EQ(testing_support::store_snapshot(conn), before);
}

// With every row gone, init seeds settings and profile again at the current clock time.
// AUTOINCREMENT ids continue past the deleted ones because sqlite_sequence keeps its counters.
TEST(InitSchema, ReseedsAfterEveryRowIsDeletedAndIdsKeepRising) {
  FakeClock clock;
  TempDb store(clock);
  auto& conn = store.conn();
  ASSERT_TRUE(
      conn.exec("INSERT INTO messages (role, content, emotion, created_at) VALUES ('user','a','idle','t');"
                "INSERT INTO memories (memory_type, content, created_at, updated_at) VALUES ('x','y','t','t');"
                "INSERT INTO action_rate_limits (action) VALUES ('play');"));
  // Deleting in any order works: no table references another.
  ASSERT_TRUE(
      conn.exec("BEGIN IMMEDIATE; DELETE FROM settings; DELETE FROM action_rate_limits;"
                "DELETE FROM voxa_profile; DELETE FROM memories; DELETE FROM messages; COMMIT;"));
  clock.set_utc("2026-06-01T10:00:00");
  ASSERT_TRUE(db::init_schema(conn, clock));
  EXPECT_EQ(query_text(conn, "SELECT created_at FROM voxa_profile"), "2026-06-01T10:00:00+00:00");
  EXPECT_EQ(query_text(conn, "SELECT updated_at FROM settings"), "2026-06-01T10:00:00+00:00");
  ASSERT_TRUE(
      conn.exec("INSERT INTO messages (role, content, emotion, created_at) VALUES ('user','b','idle','t');"
                "INSERT INTO memories (memory_type, content, created_at, updated_at) VALUES ('x','y','t','t');"));
  EXPECT_EQ(query_int(conn, "SELECT max(id) FROM messages"), 2);
  EXPECT_EQ(query_int(conn, "SELECT max(id) FROM memories"), 2);
}

TEST(InitSchema, ForeignOrReadOnlyFileGivesSqliteMessageAndKeepsData) {
  TempDir dir;
  const auto foreign = dir / "foreign.sqlite3";
  {
    std::ofstream out(foreign, std::ios::binary);
    out << std::string(4096, 'x');
  }
  // Opening succeeds because the bytes are not read yet; init then fails on first use with
  // SQLite's own message.
  auto conn = db::Connection::open(foreign).value();
  FakeClock clock;
  auto result = db::init_schema(conn, clock);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "file is not a database");

  // A good file opened read-only: the first write fails with SQLite's message, rows stay.
  TempDb store;
  // With the profile row deleted, init must write a seed, which the read-only connection cannot
  // do.
  ASSERT_TRUE(store.conn().exec("DELETE FROM voxa_profile"));
  auto ro = db::Connection::open(store.path(), SQLITE_OPEN_READONLY).value();
  auto denied = db::init_schema(ro, clock);
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error(), "attempt to write a readonly database");
  // The read-write connection still sees the settings row, so the failed run removed nothing.
  EXPECT_EQ(query_int(store.conn(), "SELECT count(*) FROM settings"), 1);
}

// ensure_column adds a column only when table_info lists no column of exactly that name, with the
// given definition. Failures come back as SQLite's messages.
TEST(EnsureColumn, AddsOnlyAMissingColumnByExactName) {
  TempDb store;
  auto& conn = store.conn();
  const auto before = columns_of(conn, "settings");
  ASSERT_TRUE(db::ensure_column(conn, "settings", "language", "TEXT"));  // present: nothing happens
  EXPECT_EQ(columns_of(conn, "settings"), before);
  ASSERT_TRUE(db::ensure_column(conn, "memories", "extra_note", "TEXT NOT NULL DEFAULT 'n'"));
  EXPECT_EQ(columns_of(conn, "memories").back(), (Column{"extra_note", "TEXT", true, "'n'", 0}));
  // Names compare byte for byte, so a different case is a different name to this check; SQLite
  // itself then refuses the duplicate and its message comes back.
  auto dup = db::ensure_column(conn, "settings", "LANGUAGE", "TEXT");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error(), "duplicate column name: LANGUAGE");
  auto missing = db::ensure_column(conn, "no_such_table", "c", "TEXT");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "no such table: no_such_table");
}

}  // namespace

namespace {

// The snapshot the "changes nothing" tests compare must see every kind of change.
TEST(StoreSnapshot, SeesRowsValuesNullsAndSchema) {
  FakeClock clock;
  // Each change alters one kind of state: a new row, a changed text or number, NULL turned into
  // empty text, a removed row, a new index, or the user_version field.
  const char* changes[] = {
      "INSERT INTO messages (role, content, emotion, created_at) VALUES ('user','b','idle','t')",
      "UPDATE settings SET kesto_name = 'Mochi'",
      "UPDATE voxa_profile SET bond_level = 8",
      "UPDATE settings SET user_name = ''",  // an empty text where there was none
      "DELETE FROM memories",
      "CREATE INDEX extra_index ON messages (emotion)",
      "PRAGMA user_version = 99",
  };
  for (const char* change : changes) {
    // A fresh store for each change keeps the changes from adding up.
    TempDb store(clock);
    auto& conn = store.conn();
    ASSERT_TRUE(
        conn.exec("INSERT INTO messages (role, content, emotion, created_at) VALUES ('user','a','idle','t');"
                  "INSERT INTO memories (memory_type, content, importance_score, created_at, updated_at) "
                  "VALUES ('fact','x',0.5,'t','t');"
                  "UPDATE voxa_profile SET bond_level = 7"));
    const std::string before = testing_support::store_snapshot(conn);
    // Two snapshots with no change between them must match, so the snapshot holds nothing that
    // varies on its own.
    EXPECT_EQ(testing_support::store_snapshot(conn), before);
    ASSERT_TRUE(conn.exec(change)) << change;
    EXPECT_NE(testing_support::store_snapshot(conn), before) << change;
  }
}

}  // namespace
