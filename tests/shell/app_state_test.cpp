#include "shell/app_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fake_clock.hpp"
#include "support/temp_dir.hpp"

namespace {

TEST(AppState, ClosingTheStoreFoldsItsLogIntoTheFileAndRefusesLaterUse) {
  testing_support::TempDir tmp;
  testing_support::FakeClock clock;
  const auto path = tmp.path() / "kesto.sqlite3";
  auto conn = db::Connection::open(path);
  ASSERT_TRUE(conn) << conn.error();
  ASSERT_TRUE(db::use_durable_journal(*conn));
  shell::AppState state(std::move(*conn), ai::AiConfig{}, clock);
  ASSERT_TRUE(shell::with_db_transaction(
      state, [](db::Connection& c) { return c.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (7)"); }));
  EXPECT_TRUE(std::filesystem::exists(path.string() + "-wal"));

  state.db.close();
  EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
  const auto later = shell::with_db(state, [](db::Connection& c) { return c.exec("SELECT 1"); });
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), shell::kLockFailed);

  auto reopened = db::Connection::open(path, SQLITE_OPEN_READONLY);
  ASSERT_TRUE(reopened) << reopened.error();
  auto read = reopened->prepare("SELECT v FROM t");
  ASSERT_TRUE(read) << read.error();
  ASSERT_TRUE(read->step().value_or(false));
  EXPECT_EQ(read->int64(0), 7);
}

}  // namespace
