#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/result.hpp"

namespace db {

class Statement;
struct StatementCache;
struct CachedSlot;

// The one SQLite connection. Owns the handle; closing happens in the destructor.
class Connection {
 public:
  // READWRITE | CREATE | URI | NOMUTEX: all use is serialised by the caller's lock.
  static constexpr int kDefaultFlags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

  // Opens with extended result codes on and a 5000 ms busy timeout.
  static base::Result<Connection> open(const std::filesystem::path& path, int flags = kDefaultFlags);
  static base::Result<Connection> open_memory();

  Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* raw() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  // Runs one or more statements without parameters.
  base::Status exec(std::string_view sql);
  base::Result<Statement> prepare(std::string_view sql);

  // A statement for SQL the program runs again and again: prepared once and
  // kept on the connection; the Statement given out is reset and its bindings
  // cleared when it ends, ready for the next use. SQLite prepares it again by
  // itself when the schema changed. The text is the cache key, so only fixed
  // SQL belongs here (never SQL built from data). A text already in use
  // further up the stack gets a one-off statement. Every Statement from here
  // must end before the connection does.
  base::Result<Statement> cached(std::string_view sql);

  // Prepares, binds ?1..?N in order and steps to the end.
  template <class... Args>
  base::Status execute(std::string_view sql, const Args&... args);
  // The same through cached().
  template <class... Args>
  base::Status execute_cached(std::string_view sql, const Args&... args);

  std::string error_message() const;
  bool autocommit() const { return handle_ && sqlite3_get_autocommit(handle_) != 0; }
  int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(handle_); }
  int changes() const { return sqlite3_changes(handle_); }

 private:
  explicit Connection(sqlite3* handle);
  void drop_cache();
  sqlite3* handle_ = nullptr;
  std::unique_ptr<StatementCache> cache_;
};

// A prepared statement. Parameters are positional, 1-based, like ?1 in the SQL.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept
      : stmt_(std::exchange(other.stmt_, nullptr)),
        db_(std::exchange(other.db_, nullptr)),
        slot_(std::exchange(other.slot_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  base::Status bind(int index, std::nullopt_t);
  base::Status bind(int index, int64_t value);
  base::Status bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  base::Status bind(int index, uint32_t value) { return bind(index, static_cast<int64_t>(value)); }
  base::Status bind(int index, bool value) { return bind(index, static_cast<int64_t>(value ? 1 : 0)); }
  base::Status bind(int index, double value);
  base::Status bind(int index, std::string_view value);
  base::Status bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  base::Status bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  // The text bound where it lies, not copied: it must stay there, unchanged,
  // until the statement is reset or the parameter bound again.
  base::Status bind_in_place(int index, std::string_view value);
  template <class T>
  base::Status bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, std::nullopt);
  }

  // Binds the arguments to ?1..?N in order.
  template <class... Args>
  base::Status bind_all(const Args&... args) {
    int index = 0;
    base::Status status;
    ((status = status ? bind(++index, args) : status), ...);
    return status;
  }

  // true when a row is ready, false when the statement is done.
  base::Result<bool> step();
  // Steps until done, discarding rows.
  base::Status run();
  base::Status reset();

  int column_count() const { return sqlite3_column_count(stmt_); }
  bool is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  int column_type(int column) const { return sqlite3_column_type(stmt_, column); }
  int64_t int64(int column) const { return sqlite3_column_int64(stmt_, column); }
  double real(int column) const { return sqlite3_column_double(stmt_, column); }
  std::string text(int column) const;
  // The text in place, valid until the next step, reset or column read of another type.
  std::string_view text_view(int column) const;
  std::optional<std::string> optional_text(int column) const;
  std::string column_name(int column) const;

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  friend class Connection;
  Statement(sqlite3_stmt* stmt, sqlite3* db, CachedSlot* slot = nullptr) : stmt_(stmt), db_(db), slot_(slot) {}
  base::Status check(int rc) const;
  // Finalizes a one-off statement; hands a cached one back, reset.
  void release() noexcept;
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
  CachedSlot* slot_ = nullptr;  // set when the statement belongs to the connection's cache
};

template <class... Args>
base::Status Connection::execute(std::string_view sql, const Args&... args) {
  auto stmt = TRY(prepare(sql));
  if constexpr (sizeof...(Args) > 0) {
    if (auto bound = stmt.bind_all(args...); !bound) return bound;
  }
  return stmt.run();
}

template <class... Args>
base::Status Connection::execute_cached(std::string_view sql, const Args&... args) {
  auto stmt = TRY(cached(sql));
  if constexpr (sizeof...(Args) > 0) {
    if (auto bound = stmt.bind_all(args...); !bound) return bound;
  }
  return stmt.run();
}

// The store's journal: SQLite's write-ahead log, synced at every commit
// (synchronous=FULL). A commit then costs one sync, and a transaction that
// returned from COMMIT is in the synced log, so neither a crash of the program
// nor one of the machine loses it. A log that grew with a large transaction
// is cut back once it has been copied into the database. Closing the last
// connection copies the log into the database file and removes it.
// Where the file system cannot share memory for the log, SQLite keeps its
// rollback journal, still synced in full.
base::Status use_durable_journal(Connection& conn);

// Rolls back when the connection is inside a transaction; used on every error path
// after a BEGIN so that no transaction is ever left open.
void rollback_if_open(Connection& conn);

// Runs `op(conn)` inside BEGIN IMMEDIATE ... COMMIT. Any error (from BEGIN, the
// operation, or COMMIT) rolls back and is returned; the first error wins.
// An exception escaping `op` also rolls back before it propagates.
template <class F>
auto in_transaction(Connection& conn, F&& op) -> decltype(op(conn)) {
  using R = decltype(op(conn));
  if (auto begun = conn.execute_cached("BEGIN IMMEDIATE"); !begun) return R(std::unexpect, begun.error());
  try {
    R result = op(conn);
    if (!result) {
      rollback_if_open(conn);
      return result;
    }
    if (auto committed = conn.execute_cached("COMMIT"); !committed) {
      rollback_if_open(conn);
      return R(std::unexpect, committed.error());
    }
    return result;
  } catch (...) {
    rollback_if_open(conn);
    throw;
  }
}

}  // namespace db
