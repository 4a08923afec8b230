#pragma once

// Typed reads of a result column. A value of another storage class or outside
// the target range is a conversion error naming the column; NULL is accepted
// only by the optional readers.

#include <cstdint>
#include <optional>
#include <string>

#include "db/connection.hpp"

namespace db {

// The error of a query that had to return a row and returned none.
std::string no_rows_error();

Result<int64_t> column_i64(const Statement& stmt, int col);
Result<int32_t> column_i32(const Statement& stmt, int col);
Result<uint32_t> column_u32(const Statement& stmt, int col);
// INTEGER or REAL.
Result<double> column_f64(const Statement& stmt, int col);
// True exactly when the stored integer is 1.
Result<bool> column_flag(const Statement& stmt, int col);
Result<std::string> column_text(const Statement& stmt, int col);
Result<std::optional<std::string>> column_optional_text(const Statement& stmt, int col);

}  // namespace db
