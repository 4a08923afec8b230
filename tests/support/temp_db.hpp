#pragma once

#include <filesystem>

#include "db/connection.hpp"
#include "models/clock.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_dir.hpp"

namespace testing_support {

// A database file in a fresh temporary directory with the schema applied
// (seeded at the clock's time: 2026-01-01T00:00:00+00:00 unless given).
// Removed with the object.
class TempDb {
 public:
  TempDb();
  explicit TempDb(const models::Clock& clock);
  TempDb(const TempDb&) = delete;
  TempDb& operator=(const TempDb&) = delete;

  db::Connection& conn() { return conn_; }
  const std::filesystem::path& path() const { return path_; }
  // Opens a second connection to the same file (e.g. to inspect it).
  db::Connection reopen() const;

 private:
  TempDir dir_;
  std::filesystem::path path_;
  db::Connection conn_;
};

}  // namespace testing_support
