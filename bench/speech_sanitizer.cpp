// The speech text sanitiser runs on every spoken reply. Its cost over long
// mixed replies (prose in both languages, markdown, code blocks, addresses,
// emoji), beside a plain copy with full lower-casing of the same text as the
// reference measured in the same run.

#include <benchmark/benchmark.h>

#include <string>

#include "abilities/speech_sanitizer.hpp"
#include "text/text.hpp"

namespace {

std::string mixed_text(std::size_t target_bytes) {
  static const char* const kPieces[] = {
      "**Tip:** minum air putih dulu ya, biar fokus lagi! ",
      "Here is what I found: https://example.com/docs/getting-started?lang=en. ",
      "Tavizo: Aku senang banget kamu balik lagi hari ini. ",
      "Try this:\n```bash\nnpm run build && git push origin main\n```\nthen rest a bit. ",
      "Version 2.5 is ready, and the notes live in src/app/main.ts for later. ",
      "Kalau mau, aku bisa bantu rangkum bab tiga — pelan-pelan saja 😊. ",
      "Use std::move(x) => y when the value is no longer needed; { \"a\": [1, 2] }. ",
      "Read this naturally: Selamat pagi, teman! Apa kabarmu hari ini? ",
      "Über die Brücke gehen wir zusammen, ÇA VA? Привет, как дела? ",
      "Run `cargo test` first, then open ~/notes/todo.md and mail dewi@example.com. ",
  };
  std::string out;
  for (std::size_t i = 0; out.size() < target_bytes; ++i) out += kPieces[i % std::size(kPieces)];
  return out;
}

void BM_SanitizeTtsInput(benchmark::State& state) {
  const std::string input = mixed_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string spoken = abilities::sanitize_tts_input(input, "id");
    benchmark::DoNotOptimize(spoken);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}

// Reference: one copy of the text and one full Unicode lower-casing of it.
void BM_ReferenceCopyAndLower(benchmark::State& state) {
  const std::string input = mixed_text(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string copy = input;
    benchmark::DoNotOptimize(copy);
    std::string lower = text::to_lower(copy);
    benchmark::DoNotOptimize(lower);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}

BENCHMARK(BM_SanitizeTtsInput)->Arg(2 << 10)->Arg(16 << 10)->Arg(128 << 10);
BENCHMARK(BM_ReferenceCopyAndLower)->Arg(2 << 10)->Arg(16 << 10)->Arg(128 << 10);

}  // namespace

BENCHMARK_MAIN();
