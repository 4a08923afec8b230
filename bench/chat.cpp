// The local reply engine alone (replies per second over mixed messages in both
// languages), and the whole send_chat_message through the command table on a
// store with 100,000 chat messages and 10,000 memory facts. The reference in the
// same run is one bare message insert with its commit, the floor any chat pays.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>

#include "ai/local_engine.hpp"
#include "db/messages.hpp"
#include "shell/app_state.hpp"
#include "shell/commands.hpp"
#include "store_app.hpp"

namespace {

constexpr std::array<const char*, 12> kMessages = {
    "hello there",        "how are you today?",  "apa kabar kamu?",      "I am sad today",
    "tolong bantu aku",   "can you debug this?", "jangan sedih ya",      "ok",
    "what is your name?", "aku capek banget",    "make me laugh please", "rencana minggu ini gimana"};

void BM_LocalEngineReply(benchmark::State& bench) {
  bench_support::FixedClock clock;
  models::AppConfig en, id;
  en.language = "en";
  models::VoxaProfile profile;
  std::vector<models::ChatMessage> history(16, models::ChatMessage{1, "assistant", "Want a dance?", "happy", ""});
  std::size_t i = 0;
  for (auto _ : bench) {
    const auto& config = (i % 2) ? en : id;
    auto out = ai::fallback_reply(config, kMessages[i % kMessages.size()], {}, history, profile, clock);
    benchmark::DoNotOptimize(out);
    ++i;
  }
  bench.SetItemsProcessed(static_cast<int64_t>(i));
}
BENCHMARK(BM_LocalEngineReply);

bench_support::StoreApp& fixture() {
  static bench_support::StoreApp f{100'000, 10'000};
  return f;
}

void BM_SendChatMessage(benchmark::State& bench) {
  auto& f = fixture();
  const shell::CommandSpec* spec = shell::find_command("send_chat_message");
  shell::CommandContext ctx{f.app, *f.state};
  std::size_t i = 0;
  for (auto _ : bench) {
    f.store.clock.at += std::chrono::seconds(20);
    const nlohmann::json args = {{"message", kMessages[i++ % kMessages.size()]}};
    auto out = spec->run(ctx, shell::ArgReader("send_chat_message", args));
    if (!out) {
      bench.SkipWithError(out.error().text.c_str());
      return;
    }
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_SendChatMessage)->Unit(benchmark::kMillisecond);

// Reference: one message stored with its own commit on the same store.
void BM_ReferenceOneMessageInsert(benchmark::State& bench) {
  auto& f = fixture();
  for (auto _ : bench) {
    auto out = shell::with_db(*f.state, [&](db::Connection& conn) {
      return db::append_message(conn, f.store.clock, "user", "reference", "thinking");
    });
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ReferenceOneMessageInsert)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
