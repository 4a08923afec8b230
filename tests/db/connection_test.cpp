#include "db/connection.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <stdexcept>

#include "support/temp_dir.hpp"

namespace {

TEST(Connection, TransactionRollsBackOnErrorAndException) {
  auto conn = db::Connection::open_memory();
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("CREATE TABLE t (v INTEGER UNIQUE)"));

  // The second insert breaks the UNIQUE constraint, and that failure must come out of
  // in_transaction with the first insert undone.
  auto failed = db::in_transaction(*conn, [](db::Connection& c) -> base::Status {
    if (auto s = c.execute("INSERT INTO t (v) VALUES (?1)", 1); !s) return s;
    return c.execute("INSERT INTO t (v) VALUES (?1)", 1);
  });
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().text.find("UNIQUE"), std::string::npos) << failed.error();
  // autocommit being on again means no transaction was left open after the failure.
  EXPECT_TRUE(conn->autocommit());

  // An exception from the body passes out of in_transaction, and the partly done work is undone
  // first.
  EXPECT_THROW(db::in_transaction(*conn,
                                  [](db::Connection& c) -> base::Status {
                                    (void)c.execute("INSERT INTO t (v) VALUES (2)");
                                    throw std::runtime_error("boom");
                                  }),
               std::runtime_error);
  EXPECT_TRUE(conn->autocommit());

  auto count = conn->prepare("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(count);
  ASSERT_TRUE(count->step().value());
  // Zero rows proves both rollbacks: the value 1 from the failed status and the value 2 written
  // before the throw.
  EXPECT_EQ(count->int64(0), 0);
}

TEST(Connection, ErrorsCarrySqliteMessage) {
  auto conn = db::Connection::open_memory();
  ASSERT_TRUE(conn);
  auto bad = conn->prepare("SELECT * FROM missing_table");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "no such table: missing_table");
}

std::string pragma(db::Connection& conn, const char* name) {
  auto stmt = conn.prepare(std::string("PRAGMA ") + name);
  if (!stmt || !stmt->step().value_or(false)) return "?";
  return stmt->text(0);
}

TEST(Connection, TheStoreLogsAheadSyncsEveryCommitAndIsWholeOnItsOwnOnceClosed) {
  testing_support::TempDir tmp;
  const auto path = tmp.path() / "store.sqlite3";
  const auto wal = std::filesystem::path(path.string() + "-wal");
  {
    auto conn = db::Connection::open(path);
    ASSERT_TRUE(conn) << conn.error();
    // use_durable_journal must leave the connection in wal mode with synchronous at 2.
    ASSERT_TRUE(db::use_durable_journal(*conn));
    EXPECT_EQ(pragma(*conn, "journal_mode"), "wal");
    EXPECT_EQ(pragma(*conn, "synchronous"), "2");  // FULL
    ASSERT_TRUE(conn->exec("CREATE TABLE t (v TEXT)"));
    ASSERT_TRUE(db::in_transaction(*conn, [](db::Connection& c) { return c.execute("INSERT INTO t VALUES ('a')"); }));
    // Committed, and so far only in the log.
    EXPECT_TRUE(std::filesystem::exists(wal));
    // A second connection (another process would be the same) sees it.
    auto other = db::Connection::open(path, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(other) << other.error();
    auto read = other->prepare("SELECT v FROM t");
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(read->step().value_or(false));
    EXPECT_EQ(read->text(0), "a");
  }
  // Closed: the log went into the database file and is gone.
  EXPECT_FALSE(std::filesystem::exists(wal));
  EXPECT_FALSE(std::filesystem::exists(path.string() + "-shm"));
  // The copy takes the main file without any -wal or -shm file beside it, so reading a from it
  // shows the commit reached the database file itself.
  std::filesystem::copy_file(path, tmp.path() / "alone.sqlite3");
  auto alone = db::Connection::open(tmp.path() / "alone.sqlite3", SQLITE_OPEN_READONLY);
  ASSERT_TRUE(alone) << alone.error();
  auto read = alone->prepare("SELECT v FROM t");
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(read->step().value_or(false));
  EXPECT_EQ(read->text(0), "a");
}

// No statement of the connection is left mid-way (a read left open would hold
// its snapshot and keep the log from being checkpointed).
bool none_running(db::Connection& conn) {
  // sqlite3_stmt_busy is true for a statement that has been stepped and has not yet been reset or
  // run to completion.
  for (sqlite3_stmt* s = sqlite3_next_stmt(conn.raw(), nullptr); s; s = sqlite3_next_stmt(conn.raw(), s)) {
    if (sqlite3_stmt_busy(s)) return false;
  }
  return true;
}

// Counts every prepared statement the connection still holds, whether cached or handed out, so a
// test can see whether a use prepared a new one.
int statement_count(db::Connection& conn) {
  int n = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(conn.raw(), nullptr); s; s = sqlite3_next_stmt(conn.raw(), s)) ++n;
  return n;
}

constexpr std::string_view kInsert = "INSERT INTO t (v, w) VALUES (?1, ?2)";
constexpr std::string_view kSelect = "SELECT * FROM t ORDER BY v";

TEST(Connection, ACachedStatementIsPreparedOnceAndEveryUseStartsClean) {
  auto conn = db::Connection::open_memory();
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("CREATE TABLE t (v INTEGER UNIQUE, w TEXT)"));

  ASSERT_TRUE(conn->execute_cached(kInsert, 1, "one"));
  // The same value again fails; the statement is reset for the next use.
  auto twice = conn->execute_cached(kInsert, 1, "again");
  ASSERT_FALSE(twice);
  EXPECT_NE(twice.error().text.find("UNIQUE"), std::string::npos) << twice.error();
  {
    // Only ?1 bound: the ?2 of the use before does not linger.
    auto insert = conn->cached(kInsert);
    ASSERT_TRUE(insert) << insert.error();
    ASSERT_TRUE(insert->bind(1, 2));
    ASSERT_TRUE(insert->run());
  }
  {
    // A read stopped after its first row.
    auto select = conn->cached(kSelect);
    ASSERT_TRUE(select) << select.error();
    ASSERT_TRUE(select->step().value_or(false));
  }
  // Dropping the handles above reset the half-read select, and the four uses so far needed only
  // two statements, one per text.
  EXPECT_TRUE(none_running(*conn));
  EXPECT_EQ(statement_count(*conn), 2);

  auto select = conn->cached(kSelect);
  ASSERT_TRUE(select);
  ASSERT_TRUE(select->step().value_or(false));
  EXPECT_EQ(select->int64(0), 1);
  EXPECT_EQ(select->text(1), "one");
  ASSERT_TRUE(select->step().value_or(false));
  EXPECT_EQ(select->int64(0), 2);
  EXPECT_TRUE(select->is_null(1));
  EXPECT_FALSE(select->step().value_or(true));

  // The same text while it is in use: a statement of its own, the cached one untouched.
  auto nested = conn->cached(kSelect);
  ASSERT_TRUE(nested);
  ASSERT_TRUE(nested->step().value_or(false));
  EXPECT_EQ(nested->int64(0), 1);
  // Three statements now: the insert, the cached select still held by select, and the new one made
  // for nested.
  EXPECT_EQ(statement_count(*conn), 3);
}

TEST(Connection, ACachedStatementFollowsSchemaChangesAndFailsCleanlyWithoutItsTable) {
  auto conn = db::Connection::open_memory();
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("CREATE TABLE t (v INTEGER UNIQUE, w TEXT); INSERT INTO t VALUES (1, 'one')"));
  auto columns = [&]() -> int {
    auto select = conn->cached(kSelect);
    if (!select || !select->step().value_or(false)) return -1;
    return select->column_count();
  };
  EXPECT_EQ(columns(), 2);

  ASSERT_TRUE(conn->exec("ALTER TABLE t ADD COLUMN x INTEGER NOT NULL DEFAULT 7"));
  // After the column is added, the same cached text returns three columns instead of keeping the
  // old shape.
  EXPECT_EQ(columns(), 3);

  ASSERT_TRUE(conn->exec("DROP TABLE t"));
  auto gone = conn->cached(kSelect);
  ASSERT_TRUE(gone);  // prepared before, so the error comes with the step
  auto stepped = gone->step();
  ASSERT_FALSE(stepped);
  EXPECT_EQ(stepped.error(), "no such table: t");
  // Releases the handle so the cached select is no longer in use.
  gone = db::Statement();
  EXPECT_FALSE(conn->execute_cached(kInsert, 5, "five"));

  ASSERT_TRUE(conn->exec("CREATE TABLE t (v INTEGER UNIQUE, w TEXT)"));
  // Once the table exists again the cached texts work, and the failed step and insert left no
  // statement busy.
  ASSERT_TRUE(conn->execute_cached(kInsert, 5, "five"));
  EXPECT_EQ(columns(), 2);
  EXPECT_TRUE(none_running(*conn));
}

TEST(Connection, ACachedStatementKeepsWorkingAfterTheConnectionMoved) {
  auto opened = db::Connection::open_memory();
  ASSERT_TRUE(opened);
  ASSERT_TRUE(opened->exec("CREATE TABLE t (v INTEGER UNIQUE, w TEXT)"));
  ASSERT_TRUE(opened->execute_cached(kInsert, 1, "one"));
  // The cache moves with the connection: the insert below reuses the statement prepared before the
  // move, so the count stays at one.
  db::Connection moved = std::move(*opened);
  ASSERT_TRUE(moved.execute_cached(kInsert, 2, "two"));
  EXPECT_EQ(statement_count(moved), 1);
  // Replacing a connection finalizes its statements before closing it.
  moved = db::Connection();
  // An empty Connection tests false.
  EXPECT_FALSE(moved);
}

}  // namespace
