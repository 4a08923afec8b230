// Latency of the commands the page calls on its timers, through the real command
// table, over a store with 100,000 chat messages and 10,000 memory facts set up
// as the app's own, beside a bare SQLite read-modify-write of the profile row
// on the same connection (same file, same settings) measured in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench_report.hpp"
#include "shell/app_state.hpp"
#include "shell/commands.hpp"
#include "store_app.hpp"

namespace {

bench_support::StoreApp& fixture() {
  static bench_support::StoreApp f{100'000, 10'000};
  return f;
}

void run_command(benchmark::State& bench, const char* name, const nlohmann::json& args,
                 std::chrono::seconds clock_step) {
  auto& f = fixture();
  const shell::CommandSpec* spec = shell::find_command(name);
  if (!spec) {
    bench.SkipWithError("command not in the table");
    return;
  }
  shell::CommandContext ctx{f.app, *f.state};
  const shell::ArgReader reader(name, args);
  for (auto _ : bench) {
    // Moving the clock lets cooldowns and quiet periods pass, so every call does real work.
    f.store.clock.at += clock_step;
    auto out = spec->run(ctx, reader);
    if (!out && std::string_view(name) != "perform_pet_action") {
      bench.SkipWithError(out.error().text.c_str());
      return;
    }
    benchmark::DoNotOptimize(out);
  }
}

void BM_BootstrapVoxa(benchmark::State& bench) {
  run_command(bench, "bootstrap_voxa", nlohmann::json::object(), std::chrono::seconds(1));
}
BENCHMARK(BM_BootstrapVoxa)->Unit(benchmark::kMillisecond);

void BM_PerformPetAction(benchmark::State& bench) {
  run_command(bench, "perform_pet_action", {{"action", "feed"}}, std::chrono::seconds(300));
}
BENCHMARK(BM_PerformPetAction)->Unit(benchmark::kMillisecond);

void BM_GenerateProactiveEvent(benchmark::State& bench) {
  run_command(bench, "generate_proactive_event", nlohmann::json::object(), std::chrono::seconds(180));
}
BENCHMARK(BM_GenerateProactiveEvent)->Unit(benchmark::kMillisecond);

// The reference: one transaction that reads the profile row and writes it back.
void BM_BareReadModifyWrite(benchmark::State& bench) {
  auto& f = fixture();
  for (auto _ : bench) {
    f.store.clock.at += std::chrono::seconds(1);
    auto done = shell::with_db(*f.state, [&](db::Connection& c) {
      return db::in_transaction(c, [&](db::Connection& conn) -> base::Status {
        auto read = TRY(conn.prepare("SELECT hunger, energy, last_seen_at FROM voxa_profile WHERE id = 1"));
        if (!TRY(read.step())) return std::unexpected("no profile row");
        const int64_t hunger = read.int64(0);
        return conn.execute("UPDATE voxa_profile SET hunger = ?1, last_seen_at = ?2 WHERE id = 1", (hunger + 1) % 100,
                            models::format_iso(f.store.clock.at));
      });
    });
    if (!done) return bench.SkipWithError(done.error().text.c_str());
  }
}
BENCHMARK(BM_BareReadModifyWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::run_and_compare(argc, argv,
                                        {{"BM_BootstrapVoxa", "BM_BareReadModifyWrite", 1.5},
                                         {"BM_PerformPetAction", "BM_BareReadModifyWrite", 1.5},
                                         {"BM_GenerateProactiveEvent", "BM_BareReadModifyWrite", 1.5}});
}
