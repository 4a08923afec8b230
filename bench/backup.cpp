// Export and import of the backup text over a store with 100,000 chat messages.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_store.hpp"
#include "companion/refresh.hpp"
#include "db/backup.hpp"

namespace {

constexpr int kMessages = 100'000;
constexpr int kMemories = 2'000;

struct Store : bench_support::Store {
  Store() : bench_support::Store(kMessages, kMemories) {}

  db::BackupProfileSource refresh() {
    return [this](db::Connection& c) { return companion::refresh_profile(c, clock); };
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
      state.SkipWithError(text.error().text.c_str());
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
    state.SkipWithError(text.error().text.c_str());
    return;
  }
  for (auto _ : state) {
    auto blob = db::prepare_backup_import(*text);
    if (!blob) {
      state.SkipWithError(blob.error().text.c_str());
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
    state.SkipWithError(text.error().text.c_str());
    return;
  }
  for (auto _ : state) {
    auto imported = db::import_local_backup(s.conn, s.clock, *text);
    if (!imported) {
      state.SkipWithError(imported.error().text.c_str());
      return;
    }
  }
}
BENCHMARK(BM_ImportBackup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
