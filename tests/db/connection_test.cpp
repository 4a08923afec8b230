#include "db/connection.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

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

}  // namespace
