#pragma once

#include <string>
#include <vector>

#include "db/connection.hpp"

namespace testing_support {

// The whole store as text: its schema version, every table, index and trigger
// as written, and every row of every table (each value with its storage type,
// rows sorted). Two snapshots are equal exactly when nothing a command could
// change differs, so a test takes one before a refused operation and compares.
std::string store_snapshot(db::Connection& conn);

// One stored fact, all its columns but the id.
struct MemoryRow {
  std::string type, content;
  double importance;
  std::string created_at, updated_at;
  bool operator==(const MemoryRow&) const = default;
};

// Every stored fact, oldest first.
std::vector<MemoryRow> memory_rows(db::Connection& conn);

}  // namespace testing_support
