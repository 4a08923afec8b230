/*
 * Opens a database file in a fresh temporary folder and seeds its schema, using a shared still
 * clock when none is given. reopen opens the same path again.
 */
#include "support/temp_db.hpp"

#include <gtest/gtest.h>

#include "db/schema.hpp"

namespace testing_support {

namespace {

const FakeClock& default_clock() {
  // Made once on first use and shared by every default TempDb.
  static const FakeClock clock;
  return clock;
}

}  // namespace

TempDb::TempDb() : TempDb(default_clock()) {}

// path_ is built from dir_, so dir_ must stay declared before path_.
TempDb::TempDb(const models::Clock& clock) : path_(dir_ / "kesto.sqlite3") {
  auto opened = db::Connection::open(path_);
  if (!opened) {
    ADD_FAILURE() << "cannot open test database: " << opened.error();
    // On failure conn_ stays default-constructed and no schema is applied.
    return;
  }
  conn_ = std::move(*opened);
  if (auto schema = db::init_schema(conn_, clock); !schema) {
    ADD_FAILURE() << "cannot create test schema: " << schema.error();
  }
}

db::Connection TempDb::reopen() const {
  auto opened = db::Connection::open(path_);
  if (!opened) {
    ADD_FAILURE() << "cannot reopen test database: " << opened.error();
    return {};
  }
  return std::move(*opened);
}

}  // namespace testing_support
