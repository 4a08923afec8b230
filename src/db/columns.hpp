#pragma once

// Typed reads of a result column. A value of another storage class or outside
// the target range is a conversion error naming the column; NULL is accepted
// only by the optional readers.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "db/connection.hpp"
#include "models/record_fields.hpp"

namespace db {

// The error of a query that had to return a row and returned none (not_found).
base::Error no_rows_error();

base::Result<int64_t> column_i64(const Statement& stmt, int col);
base::Result<int32_t> column_i32(const Statement& stmt, int col);
base::Result<uint32_t> column_u32(const Statement& stmt, int col);
// INTEGER or REAL.
base::Result<double> column_f64(const Statement& stmt, int col);
// True exactly when the stored integer is 1.
base::Result<bool> column_flag(const Statement& stmt, int col);
base::Result<std::string> column_text(const Statement& stmt, int col);
// The same text where SQLite holds it, valid until the next step or reset.
base::Result<std::string_view> column_text_view(const Statement& stmt, int col);
base::Result<std::optional<std::string>> column_optional_text(const Statement& stmt, int col);

// A list of texts kept in one column as a JSON array of strings. An entry that
// is not UTF-8 cannot be written as JSON: it alone is left out. A column that
// is not such an array reads as the empty list.
std::string text_list_json(const std::vector<std::string>& list);
std::vector<std::string> parse_text_list(std::string_view text);

// Steps a statement that has to return a row: false (done) is no_rows_error().
base::Status step_to_row(Statement& stmt);

// The one way a row is read: its columns left to right, each into its target
// by the target's type (or with the reader given), the first conversion error
// kept and the later reads skipped.
// "a, b, c": the stored fields of a record with a field list, as columns.
template <class Record>
std::string column_list() {
  std::string out;
  const Record record{};
  models::visit_fields(record, [&out](std::string_view key, const auto&, models::FieldUse use) {
    if (use == models::FieldUse::derived) return;
    if (!out.empty()) out += ", ";
    out += key;
  });
  return out;
}

// How many stored fields a record with a field list has.
template <class Record>
int column_count() {
  int n = 0;
  const Record record{};
  models::visit_fields(record, [&n](std::string_view, const auto&, models::FieldUse use) {
    if (use != models::FieldUse::derived) ++n;
  });
  return n;
}

// "INSERT INTO table (a, b) VALUES (?1, ?2)": one row of the record's stored
// fields, bound in field order (bind_fields).
template <class Record>
std::string insert_statement(std::string_view table) {
  std::string out = "INSERT INTO " + std::string(table) + " (" + column_list<Record>() + ") VALUES (";
  for (int i = 1, n = column_count<Record>(); i <= n; ++i) out += (i > 1 ? ", ?" : "?") + std::to_string(i);
  return out + ")";
}

// "a = ?1, b = ?2": the stored fields of a record but those in `except`, as the
// assignments of an UPDATE, numbered from ?first (one record's list after
// another's) in field order.
template <class Record>
std::string assignment_list(std::initializer_list<std::string_view> except = {}, int first = 1) {
  std::string out;
  int index = first - 1;
  const Record record{};
  models::visit_fields(record, [&](std::string_view key, const auto&, models::FieldUse use) {
    if (use == models::FieldUse::derived || std::ranges::find(except, key) != except.end()) return;
    if (!out.empty()) out += ", ";
    out += std::string(key) + " = ?" + std::to_string(++index);
  });
  return out;
}

// Binds the fields `assignment_list` names, with the same `except` and
// `first`, to ?first.. in the same order; a list of texts is bound as its JSON
// column. The last parameter number bound (from ?1: how many), so a statement
// can bind more after them.
template <class Record>
base::Result<int> bind_fields(Statement& stmt, const Record& record,
                              std::initializer_list<std::string_view> except = {}, int first = 1) {
  int index = first - 1;
  base::Status bound;
  models::visit_fields(record, [&](std::string_view key, const auto& member, models::FieldUse use) {
    if (!bound || use == models::FieldUse::derived || std::ranges::find(except, key) != except.end()) return;
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::vector<std::string>>) {
      bound = stmt.bind(++index, text_list_json(member));
    } else {
      bound = stmt.bind(++index, member);
    }
  });
  TRY(std::move(bound));
  return index;
}

class RowReader {
 public:
  // Starts at column `first` (a statement that reads two records side by side).
  explicit RowReader(const Statement& stmt, int first = 0) : stmt_(stmt), next_(first) {}
  int next_column() const { return next_; }

  template <class T>
  RowReader& read(base::Result<T> (*reader)(const Statement&, int), T& out) {
    const int col = next_++;
    if (error_) return *this;
    auto v = reader(stmt_, col);
    if (v)
      out = std::move(*v);
    else
      error_ = std::move(v.error());
    return *this;
  }
  RowReader& operator()(std::string& out) { return read(column_text, out); }
  RowReader& operator()(std::optional<std::string>& out) { return read(column_optional_text, out); }
  RowReader& operator()(int64_t& out) { return read(column_i64, out); }
  RowReader& operator()(int32_t& out) { return read(column_i32, out); }
  RowReader& operator()(uint32_t& out) { return read(column_u32, out); }
  RowReader& operator()(double& out) { return read(column_f64, out); }
  RowReader& operator()(bool& out) { return read(column_flag, out); }
  RowReader& operator()(std::vector<std::string>& out) {
    std::string text;
    read(column_text, text);
    if (!error_) out = parse_text_list(text);
    return *this;
  }

  // Every stored field of a record with a field list, in its order.
  template <class Record>
  RowReader& record(Record& r) {
    models::visit_fields(r, [this](std::string_view, auto& member, models::FieldUse use) {
      if (use != models::FieldUse::derived) (*this)(member);
    });
    return *this;
  }

  // Every column read, or the first error.
  base::Status status() && {
    if (error_) return std::unexpected(std::move(*error_));
    return {};
  }

 private:
  const Statement& stmt_;
  int next_ = 0;
  std::optional<base::Error> error_;
};

// Every row a statement returns, each read as a record with a field list.
template <class Record>
base::Result<std::vector<Record>> read_rows(Statement& stmt) {
  std::vector<Record> out;
  for (;;) {
    auto row = TRY(stmt.step());
    if (!row) break;
    Record r;
    TRY(std::move(RowReader(stmt).record(r)).status());
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace db
