#pragma once

#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "base/result.hpp"
#include "db/connection.hpp"
#include "models/clock.hpp"
#include "ai/ai_config.hpp"

namespace shell {

inline constexpr const char* kLockFailed = "failed to lock local database";

// The single connection behind its lock. Once a holder ends abnormally (an
// exception unwinding through the held lock) the lock is broken for good: the
// connection may be mid-way through work nobody finished, so no one uses it again.
class DbLock {
 public:
  explicit DbLock(db::Connection conn) : conn_(std::move(conn)) {}

  // Runs `op(conn)` while holding the lock. `op` returns base::Result<T>.
  template <class F>
  auto with(F&& op) -> decltype(op(std::declval<db::Connection&>())) {
    using R = decltype(op(std::declval<db::Connection&>()));
    std::lock_guard guard(mutex_);
    if (broken_ || closed_) return R(std::unexpect, kLockFailed);
    try {
      return op(conn_);
    } catch (...) {
      broken_ = true;
      return R(std::unexpect, kUnexpectedFailure);
    }
  }

  // Closes the connection for good once the current holder is done (at the
  // end of the program): SQLite checkpoints its write-ahead log into the
  // database file and removes it. Later holders get kLockFailed.
  void close() {
    std::lock_guard guard(mutex_);
    closed_ = true;
    conn_ = db::Connection();
  }

  bool broken() const {
    std::lock_guard guard(mutex_);
    return broken_;
  }

  // The text a command gets when its own store work ended abnormally; from then
  // on every database command gets kLockFailed.
  static constexpr const char* kUnexpectedFailure = "local database operation failed unexpectedly";

 private:
  mutable std::mutex mutex_;
  bool broken_ = false;
  bool closed_ = false;
  db::Connection conn_;
};

// The managed state every command reaches: the database lock and the model settings.
struct AppState {
  AppState(db::Connection conn, ai::AiConfig ai_config, const models::Clock& clock_ref = models::system_clock())
      : db(std::move(conn)), ai(std::move(ai_config)), clock(&clock_ref) {}

  DbLock db;
  const ai::AiConfig ai;  // read-only after setup, so no lock
  const models::Clock* clock;
};

// The one way command handlers use the database: lock, run, release.
// A broken lock gives "failed to lock local database" without running `op`.
template <class F>
auto with_db(AppState& state, F&& op) {
  return state.db.with(std::forward<F>(op));
}

// with_db with the operation inside one BEGIN IMMEDIATE ... COMMIT, so a failing
// command changes nothing.
template <class F>
auto with_db_transaction(AppState& state, F&& op) {
  return state.db.with([&](db::Connection& conn) { return db::in_transaction(conn, op); });
}

}  // namespace shell
