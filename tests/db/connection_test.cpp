#include "db/connection.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "support/temp_dir.hpp"

namespace {

TEST(Connection, TransactionRollsBackOnErrorAndException) {
  auto conn = db::Connection::open_memory();
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("CREATE TABLE t (v INTEGER UNIQUE)"));

  auto failed = db::in_transaction(*conn, [](db::Connection& c) -> base::Status {
    if (auto s = c.execute("INSERT INTO t (v) VALUES (?1)", 1); !s) return s;
    return c.execute("INSERT INTO t (v) VALUES (?1)", 1);
  });
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().text.find("UNIQUE"), std::string::npos) << failed.error();
  EXPECT_TRUE(conn->autocommit());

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
  std::filesystem::copy_file(path, tmp.path() / "alone.sqlite3");
  auto alone = db::Connection::open(tmp.path() / "alone.sqlite3", SQLITE_OPEN_READONLY);
  ASSERT_TRUE(alone) << alone.error();
  auto read = alone->prepare("SELECT v FROM t");
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(read->step().value_or(false));
  EXPECT_EQ(read->text(0), "a");
}

}  // namespace
