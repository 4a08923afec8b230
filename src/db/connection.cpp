/*
 * Wraps one SQLite handle and the statements prepared on it. Connection owns the handle and a
 * lazily created cache of persistent statements keyed by SQL text. cached() hands out a Statement
 * pointing back at its slot and marks the slot leased. When that Statement ends,
 * Statement::release returns it reset and unbound, while one-off statements are finalized. Both
 * the destructor and move assignment finalize the cache before closing the handle. SQLite failures
 * become store errors carrying SQLite's message.
 */
#include "db/connection.hpp"

#include <functional>
#include <string>
#include <unordered_map>

namespace db {

// One cached statement. leased is true while a Statement holds it, so a second request for the
// same SQL in the meantime gets a one-off statement instead of sharing the cursor.
struct CachedSlot {
  sqlite3_stmt* stmt = nullptr;
  bool leased = false;
};

// Transparent hashing with std::equal_to<> lets find() take a string_view without building a
// std::string key.
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Keyed by the SQL text. Map nodes never move, so a leased Statement can keep
// a pointer to its slot.
struct StatementCache {
  std::unordered_map<std::string, CachedSlot, StringHash, std::equal_to<>> slots;
};

namespace {

// Prefers the connection's own message and falls back to the generic text for the code when there
// is no handle or the message is empty.
std::string message_of(sqlite3* handle, int rc) {
  if (handle) {
    const char* msg = sqlite3_errmsg(handle);
    if (msg && *msg) return msg;
  }
  return sqlite3_errstr(rc);
}

}  // namespace

base::Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  // sqlite3_open_v2 can return a handle even when it fails, so the message is read from it before
  // it is closed.
  if (rc != SQLITE_OK) {
    std::string msg = message_of(handle, rc);
    sqlite3_close_v2(handle);
    return base::fail(base::ErrorKind::store, std::move(msg));
  }
  // Turns on extended result codes; the busy timeout makes a statement retry for up to 5000 ms
  // while another connection holds the lock.
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_busy_timeout(handle, 5000);
  return Connection(handle);
}

Connection::Connection() = default;
Connection::Connection(sqlite3* handle) : handle_(handle) {}
// The moved-from connection keeps a null handle and a null cache, so its destructor does nothing.
Connection::Connection(Connection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), cache_(std::move(other.cache_)) {}

base::Result<Connection> Connection::open_memory() {
  return open(":memory:");
}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    // Cached statements are finalized before the old handle closes, because sqlite3_close_v2
    // defers the close while statements remain unfinalized.
    drop_cache();
    if (handle_) sqlite3_close_v2(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Connection::~Connection() {
  drop_cache();
  if (handle_) sqlite3_close_v2(handle_);
}

void Connection::drop_cache() {
  if (!cache_) return;
  // Finalizes every cached statement, leased or not. A Statement still holding one after this
  // would point at finalized state.
  for (auto& [sql, slot] : cache_->slots) sqlite3_finalize(slot.stmt);
  cache_.reset();
}

std::string Connection::error_message() const {
  // SQLITE_ERROR only picks the fallback text when the handle has no message.
  return message_of(handle_, SQLITE_ERROR);
}

base::Status Connection::exec(std::string_view sql) {
  // sqlite3_exec needs a NUL-terminated string, so the view is copied.
  const std::string text(sql);
  char* err = nullptr;
  const int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    // The message from sqlite3_exec is preferred and must be released with sqlite3_free; err is
    // null when SQLite gave none.
    std::string msg = err ? err : message_of(handle_, rc);
    sqlite3_free(err);
    return base::fail(base::ErrorKind::store, std::move(msg));
  }
  return {};
}

base::Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // Passing the byte length lets a view that is not NUL-terminated be prepared; only the first
  // statement in the text is compiled.
  const int rc = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return base::fail(base::ErrorKind::store, message_of(handle_, rc));
  }
  return Statement(stmt, handle_);
}

base::Result<Statement> Connection::cached(std::string_view sql) {
  // The cache is created on first use, so a connection that never calls cached() allocates none.
  if (!cache_) cache_ = std::make_unique<StatementCache>();
  if (auto found = cache_->slots.find(sql); found != cache_->slots.end()) {
    CachedSlot& slot = found->second;
    // A slot that is already leased, for example one still being stepped further up the stack, is
    // not shared; the caller gets a fresh statement that is finalized on release.
    if (slot.leased) return prepare(sql);
    slot.leased = true;
    return Statement(slot.stmt, handle_, &slot);
  }
  sqlite3_stmt* stmt = nullptr;
  // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused for a long time.
  const int rc =
      sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return base::fail(base::ErrorKind::store, message_of(handle_, rc));
  }
  // The slot is created only after a successful prepare, so SQL that fails to compile leaves no
  // empty slot.
  CachedSlot& slot = cache_->slots.try_emplace(std::string(sql)).first->second;
  slot.stmt = stmt;
  slot.leased = true;
  return Statement(stmt, handle_, &slot);
}

base::Status use_durable_journal(Connection& conn) {
  // journal_mode answers with the mode it reached; a file system without
  // shared memory stays on the rollback journal, which is just as durable.
  TRY(conn.exec("PRAGMA journal_mode=WAL"));
  return conn.exec("PRAGMA synchronous=FULL; PRAGMA journal_size_limit=4194304");
}

void rollback_if_open(Connection& conn) {
  // Does nothing for a closed connection or one in autocommit, such as after a failed BEGIN or a
  // finished COMMIT; the ROLLBACK result is ignored.
  if (conn && !conn.autocommit()) {
    (void)conn.exec("ROLLBACK");
  }
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = std::exchange(other.db_, nullptr);
    slot_ = std::exchange(other.slot_, nullptr);
  }
  return *this;
}

Statement::~Statement() {
  release();
}

void Statement::release() noexcept {
  if (!stmt_) return;
  // A cached statement is handed back rather than finalized. Reset rewinds it, clearing bindings
  // keeps one use's values out of the next, and freeing the slot lets the next cached() call take
  // it.
  if (slot_) {
    // The error of a failed step was reported when it happened; reset only
    // repeats it.
    (void)sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    slot_->leased = false;
    slot_ = nullptr;
  } else {
    sqlite3_finalize(stmt_);
  }
  stmt_ = nullptr;
}

base::Status Statement::check(int rc) const {
  if (rc == SQLITE_OK) return {};
  return base::fail(base::ErrorKind::store, message_of(db_, rc));
}

base::Status Statement::bind(int index, std::nullopt_t) {
  return check(sqlite3_bind_null(stmt_, index));
}

base::Status Statement::bind(int index, int64_t value) {
  return check(sqlite3_bind_int64(stmt_, index, value));
}

base::Status Statement::bind(int index, double value) {
  return check(sqlite3_bind_double(stmt_, index, value));
}

base::Status Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view may go away right after the call.
  return check(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

base::Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return base::fail(base::ErrorKind::store, message_of(db_, rc));
}

base::Status Statement::run() {
  for (;;) {
    // Rows are stepped and discarded until done; the first step error stops the loop and is
    // returned.
    if (!TRY(step())) return {};
  }
}

base::Status Statement::reset() {
  // Bindings are cleared first; reset's result can repeat the error of an earlier failed step.
  sqlite3_clear_bindings(stmt_);
  return check(sqlite3_reset(stmt_));
}

base::Status Statement::bind_in_place(int index, std::string_view value) {
  return check(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8));
}

std::string Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!data) return {};
  // The byte count is read after the text pointer so it matches the UTF-8 form, and embedded NULs
  // are kept; a NULL column gives the empty string.
  return std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string_view Statement::text_view(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!data) return {};
  return std::string_view(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::string Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

}  // namespace db
