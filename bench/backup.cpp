// Export and import of the backup text over a store with 100,000 chat messages.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "companion/refresh.hpp"
#include "db/backup.hpp"
#include "db/connection.hpp"
#include "db/schema.hpp"
#include "models/clock.hpp"
#include "models/time.hpp"

namespace {

constexpr int kMessages = 100'000;
constexpr int kMemories = 2'000;

class FixedClock final : public models::Clock {
 public:
  models::Instant now() const override { return at; }
  models::Instant at = models::Instant(std::chrono::seconds(1'767'225'600));
};

struct Store {
  std::filesystem::path dir;
  db::Connection conn;
  FixedClock clock;

  Store() {
    dir = std::filesystem::temp_directory_path() /
          ("tavizo-bench-backup-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    conn = db::Connection::open(dir / "kesto.sqlite3").value();
    if (!db::init_schema(conn, clock)) std::abort();
    // Short chat turns, as the companion's history mostly holds: a store of this
    // size stays below the backup's 20 MiB envelope bound.
    auto filled = db::in_transaction(conn, [&](db::Connection& c) -> db::Status {
      auto msg = c.prepare("INSERT INTO messages (role, content, emotion, created_at) VALUES (?1, ?2, ?3, ?4)");
      if (!msg) return std::unexpected(msg.error());
      for (int i = 0; i < kMessages; ++i) {
        const std::string when = models::format_iso(clock.at + std::chrono::seconds(i));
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
      for (int i = 0; i < kMemories; ++i) {
        if (auto s = mem->bind_all("habit_topic_" + std::to_string(i % 40), "fact " + std::to_string(i),
                                   0.5 + (i % 50) / 100.0, models::format_iso(clock.at));
            !s)
          return s;
        if (auto s = mem->run(); !s) return s;
        if (auto s = mem->reset(); !s) return s;
      }
      return {};
    });
    if (!filled) std::abort();
  }
  ~Store() {
    conn = db::Connection();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  db::BackupProfileSource refresh() {
    return [this](db::Connection& c) { return db::refresh_profile(c, clock); };
  }
};

Store& store() {
  static Store s;
  return s;
}

void BM_ExportBackup(benchmark::State& state) {
  auto& s = store();
  size_t bytes = 0;
  for (auto _ : state) {
    auto text = db::export_local_backup(s.conn, s.clock, s.refresh());
    if (!text) {
      state.SkipWithError(text.error().c_str());
      return;
    }
    bytes = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ExportBackup)->Unit(benchmark::kMillisecond);

void BM_DecodeBackup(benchmark::State& state) {
  auto& s = store();
  const auto text = db::export_local_backup(s.conn, s.clock, s.refresh());
  if (!text) {
    state.SkipWithError(text.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto blob = db::prepare_backup_import(*text);
    if (!blob) {
      state.SkipWithError(blob.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(blob);
  }
}
BENCHMARK(BM_DecodeBackup)->Unit(benchmark::kMillisecond);

void BM_ImportBackup(benchmark::State& state) {
  auto& s = store();
  const auto text = db::export_local_backup(s.conn, s.clock, s.refresh());
  if (!text) {
    state.SkipWithError(text.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto imported = db::import_local_backup(s.conn, s.clock, *text);
    if (!imported) {
      state.SkipWithError(imported.error().c_str());
      return;
    }
  }
}
BENCHMARK(BM_ImportBackup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
