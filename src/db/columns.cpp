#include "db/columns.hpp"

#include <fmt/format.h>

#include <limits>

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

std::string wrong_type(const Statement& stmt, int col) {
  return fmt::format("Invalid column type {} at index: {}, name: {}", storage_name(stmt.column_type(col)), col,
                     stmt.column_name(col));
}

template <class T>
Result<T> ranged(const Statement& stmt, int col) {
  auto v = column_i64(stmt, col);
  if (!v) return std::unexpected(v.error());
  if (*v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
      *v > static_cast<int64_t>(std::numeric_limits<T>::max())) {
    return std::unexpected(fmt::format("Integer {} out of range at index {}", *v, col));
  }
  return static_cast<T>(*v);
}

}  // namespace

std::string no_rows_error() {
  return "Query returned no rows";
}

Result<int64_t> column_i64(const Statement& stmt, int col) {
  if (stmt.column_type(col) != SQLITE_INTEGER) return std::unexpected(wrong_type(stmt, col));
  return stmt.int64(col);
}

Result<int32_t> column_i32(const Statement& stmt, int col) {
  return ranged<int32_t>(stmt, col);
}
Result<uint32_t> column_u32(const Statement& stmt, int col) {
  return ranged<uint32_t>(stmt, col);
}

Result<double> column_f64(const Statement& stmt, int col) {
  const int type = stmt.column_type(col);
  if (type == SQLITE_FLOAT) return stmt.real(col);
  if (type == SQLITE_INTEGER) return static_cast<double>(stmt.int64(col));
  return std::unexpected(wrong_type(stmt, col));
}

Result<bool> column_flag(const Statement& stmt, int col) {
  auto v = column_i64(stmt, col);
  if (!v) return std::unexpected(v.error());
  return *v == 1;
}

Result<std::string> column_text(const Statement& stmt, int col) {
  if (stmt.column_type(col) != SQLITE_TEXT) return std::unexpected(wrong_type(stmt, col));
  return stmt.text(col);
}

Result<std::optional<std::string>> column_optional_text(const Statement& stmt, int col) {
  if (stmt.is_null(col)) return std::optional<std::string>();
  auto v = column_text(stmt, col);
  if (!v) return std::unexpected(v.error());
  return std::optional<std::string>(std::move(*v));
}

}  // namespace db
