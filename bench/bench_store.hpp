#pragma once

// A large store for the benchmarks: a database file in a temporary folder,
// set up as the app sets up its store, with the schema applied and many chat
// messages and memory facts.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/connection.hpp"
#include "db/schema.hpp"
#include "models/clock.hpp"
#include "models/time.hpp"

namespace bench_support {

class FixedClock final : public models::Clock {
 public:
  models::Instant now() const override { return at; }
  models::Instant at = models::Instant(std::chrono::seconds(1'767'225'600));  // 2026-01-01T00:00:00Z
};

struct Store {
  std::filesystem::path dir;
  db::Connection conn;
  FixedClock clock;

  std::filesystem::path file() const { return dir / "kesto.sqlite3"; }

  Store(int messages, int memories) {
    dir = std::filesystem::temp_directory_path() /
          ("tavizo-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    conn = db::Connection::open(dir / "kesto.sqlite3").value();
    // As the app opens its store: the write-ahead log, synced at every commit.
    if (!db::use_durable_journal(conn)) std::abort();
    if (!db::init_schema(conn, clock)) std::abort();
    if (!fill(messages, memories)) std::abort();
  }
  ~Store() {
    conn = db::Connection();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

 private:
  // Short chat turns, as the companion's history mostly holds.
  base::Status fill(int messages, int memories) {
    return db::in_transaction(conn, [&](db::Connection& c) -> base::Status {
      auto msg = c.prepare("INSERT INTO messages (role, content, emotion, created_at) VALUES (?1, ?2, ?3, ?4)");
      if (!msg) return std::unexpected(msg.error());
      for (int i = 0; i < messages; ++i) {
        const std::string when = models::format_iso(clock.at - std::chrono::seconds(messages - i));
        if (auto s = msg->bind_all(i % 2 ? "assistant" : "user", "pesan nomor " + std::to_string(i) + " hari ini",
                                   i % 2 ? "happy" : "thinking", when);
            !s)
          return s;
        if (auto s = msg->run(); !s) return s;
        if (auto s = msg->reset(); !s) return s;
      }
      auto mem = c.prepare(
          "INSERT INTO memories (memory_type, content, importance_score, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?4)");
      if (!mem) return std::unexpected(mem.error());
      for (int i = 0; i < memories; ++i) {
        if (auto s = mem->bind_all("habit_topic_" + std::to_string(i % 40), "fact " + std::to_string(i),
                                   0.5 + (i % 50) / 100.0, models::format_iso(clock.at));
            !s)
          return s;
        if (auto s = mem->run(); !s) return s;
        if (auto s = mem->reset(); !s) return s;
      }
      return {};
    });
  }
};

}  // namespace bench_support
