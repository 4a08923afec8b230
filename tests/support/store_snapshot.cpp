/*
 * Reads a database back as text for tests to compare. rows_of steps a query and tags each value by
 * storage type, store_snapshot runs it over the schema version, sqlite_master and every table, and
 * memory_rows reads the memories table into structs.
 */
#include "support/store_snapshot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace testing_support {

namespace {

// Runs a query and returns its rows, each value typed ("i:", "r:", "t:", "b:",
// or "null") and joined by "|".
std::vector<std::string> rows_of(db::Connection& conn, const std::string& sql) {
  std::vector<std::string> rows;
  auto stmt = conn.prepare(sql);
  // A failed prepare or step fails the test but still answers the rows gathered so far.
  EXPECT_TRUE(stmt) << sql << ": " << (stmt ? "" : stmt.error().text);
  if (!stmt) return rows;
  while (true) {
    auto more = stmt->step();
    EXPECT_TRUE(more) << sql;
    // Stops on a step error or when the statement has no more rows.
    if (!more || !*more) break;
    std::string row;
    for (int i = 0; i < stmt->column_count(); ++i) {
      switch (stmt->column_type(i)) {
        case SQLITE_NULL:
          row += "null";
          break;
        case SQLITE_INTEGER:
          row += "i:" + stmt->text(i);
          break;
        case SQLITE_FLOAT:
          row += "r:" + stmt->text(i);
          break;
        case SQLITE_BLOB:
          row += "b:" + stmt->text(i);
          break;
        // Any other type, that is SQLITE_TEXT, gets the t: tag.
        default:
          row += "t:" + stmt->text(i);
          break;
      }
      // Every value ends with '|', the last one too. A row with one text column x gives "t:x|".
      row += '|';
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::string store_snapshot(db::Connection& conn) {
  std::string out;
  for (const auto& row : rows_of(conn, "PRAGMA user_version")) out += "version " + row + "\n";
  const auto schema = rows_of(conn, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
  for (const auto& row : schema) out += row + "\n";
  const auto tables = rows_of(conn, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  for (const auto& typed_name : tables) {
    // "t:name|" -> name
    const std::string name = typed_name.substr(2, typed_name.size() - 3);
    // Doubles each quote inside the name, so the name stays a single SQL identifier.
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += '"';
    auto rows = rows_of(conn, "SELECT * FROM " + quoted);
    // Sorted because SELECT * without ORDER BY promises no row order.
    std::sort(rows.begin(), rows.end());
    out += "-- " + name + "\n";
    for (const auto& row : rows) out += row + "\n";
  }
  return out;
}

std::vector<MemoryRow> memory_rows(db::Connection& conn) {
  std::vector<MemoryRow> out;
  auto stmt =
      conn.prepare("SELECT memory_type, content, importance_score, created_at, updated_at FROM memories ORDER BY id");
  EXPECT_TRUE(stmt) << (stmt ? "" : stmt.error().text);
  // value_or(false) ends the loop on a step error just as on the last row.
  while (stmt && stmt->step().value_or(false)) {
    out.push_back({stmt->text(0), stmt->text(1), stmt->real(2), stmt->text(3), stmt->text(4)});
  }
  return out;
}

}  // namespace testing_support
