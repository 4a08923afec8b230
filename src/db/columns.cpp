/*
 * Implements the typed column readers. Each reader checks a column's SQLite storage class before
 * reading it, and turns a mismatch or an out-of-range integer into a store error naming the index,
 * the column name and the class found. The narrower integer readers go through column_i64 and then
 * a range check. Lists of texts round-trip through a JSON array of strings.
 */
#include "db/columns.hpp"

#include <fmt/format.h>

#include <limits>

#include "models/json.hpp"
#include "text/text.hpp"

namespace db {

namespace {

const char* storage_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

// The message names the class actually found, for example "Invalid column type Text at index: 2,
// name: ..." when a text sits where an integer was expected.
base::Error wrong_type(const Statement& stmt, int col) {
  return base::Error(base::ErrorKind::store,
                     fmt::format("Invalid column type {} at index: {}, name: {}", storage_name(stmt.column_type(col)),
                                 col, stmt.column_name(col)));
}

// Reads a 64-bit integer first, so REAL or TEXT fails as a wrong type before any range check; for
// uint32_t a stored -1 is below the minimum 0 and fails.
template <class T>
base::Result<T> ranged(const Statement& stmt, int col) {
  const int64_t v = TRY(column_i64(stmt, col));
  if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<int64_t>(std::numeric_limits<T>::max())) {
    return base::fail(base::ErrorKind::store, fmt::format("Integer {} out of range at index {}", v, col));
  }
  return static_cast<T>(v);
}

}  // namespace

std::string text_list_json(const std::vector<std::string>& list) {
  std::string out = "[";
  for (const auto& entry : list) {
    // Entries that are not valid UTF-8 are skipped, so the array can hold fewer entries than the
    // input.
    if (!text::is_valid_utf8(entry)) continue;
    // The comma is decided by the output length, so a skipped first entry leaves no leading comma.
    if (out.size() > 1) out += ',';
    models::json::write_string(out, entry);
  }
  out += ']';
  return out;
}

std::vector<std::string> parse_text_list(std::string_view text) {
  const auto parsed = models::json::parse(text);
  // A parse failure and JSON that is not a list of strings both give the empty list, not an error.
  if (!parsed) return {};
  auto list = models::json::read_string_list(*parsed);
  return list ? std::move(*list) : std::vector<std::string>{};
}

base::Error no_rows_error() {
  return base::Error(base::ErrorKind::not_found, "Query returned no rows");
}

base::Status step_to_row(Statement& stmt) {
  // A step error is propagated as it is; only a clean end with no row becomes not_found.
  if (!TRY(stmt.step())) return std::unexpected(no_rows_error());
  return {};
}

base::Result<int64_t> column_i64(const Statement& stmt, int col) {
  if (stmt.column_type(col) != SQLITE_INTEGER) return std::unexpected(wrong_type(stmt, col));
  return stmt.int64(col);
}

base::Result<int32_t> column_i32(const Statement& stmt, int col) {
  return ranged<int32_t>(stmt, col);
}
base::Result<uint32_t> column_u32(const Statement& stmt, int col) {
  return ranged<uint32_t>(stmt, col);
}

base::Result<double> column_f64(const Statement& stmt, int col) {
  const int type = stmt.column_type(col);
  if (type == SQLITE_FLOAT) return stmt.real(col);
  // An INTEGER is accepted and widened to double; a TEXT holding digits is still a type error.
  if (type == SQLITE_INTEGER) return static_cast<double>(stmt.int64(col));
  return std::unexpected(wrong_type(stmt, col));
}

base::Result<bool> column_flag(const Statement& stmt, int col) {
  // Any integer other than 1, such as 2 or -1, reads as false; a non-integer is an error.
  return TRY(column_i64(stmt, col)) == 1;
}

base::Result<std::string> column_text(const Statement& stmt, int col) {
  if (stmt.column_type(col) != SQLITE_TEXT) return std::unexpected(wrong_type(stmt, col));
  return stmt.text(col);
}

base::Result<std::string_view> column_text_view(const Statement& stmt, int col) {
  if (stmt.column_type(col) != SQLITE_TEXT) return std::unexpected(wrong_type(stmt, col));
  return stmt.text_view(col);
}

base::Result<std::optional<std::string>> column_optional_text(const Statement& stmt, int col) {
  // NULL is checked first; any other class that is not TEXT still fails through column_text.
  if (stmt.is_null(col)) return std::optional<std::string>();
  return std::optional<std::string>(TRY(column_text(stmt, col)));
}

}  // namespace db
