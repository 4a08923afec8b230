// Building what one model call sends: the system prompt (with every hint) and
// both request bodies for a 16-message window, from the 72 recent messages and
// 12 important memories of a store with 100,000 messages and 10,000 memories.
// The reference is the store read that precedes every call.

#include <benchmark/benchmark.h>

#include "ai/openai_client.hpp"
#include "ai/system_prompt.hpp"
#include "bench_store.hpp"
#include "db/messages.hpp"

namespace {

// Inputs for one model call, built once: the store, its recent messages and important memories,
// preferences and one text attachment.
struct Fixture {
  bench_support::Store store{100'000, 10'000};
  std::vector<models::ChatMessage> history;
  std::vector<std::string> memories;
  models::AppConfig prefs;
  models::VoxaProfile profile;
  std::vector<models::ChatAttachmentInput> attachments;
  std::string message = "tolong bantu aku debug error deploy api, deadline besok nih";

  Fixture() {
    // value() on the same two reads the reference times, with the same counts, 72 and 12.
    history = db::recent_messages(store.conn, 72).value();
    memories = db::important_memories(store.conn, 12).value();
    prefs.language = "id";
    prefs.user_name = "Budi";
    prefs.user_about = "Developer backend yang suka kopi dan musik";
    models::ChatAttachmentInput file;
    file.id = "1";
    file.kind = "file";
    file.name = "log.txt";
    file.mime_type = "text/plain";
    file.size_bytes = 4096;
    // A 4,000-byte excerpt, so the attachment's text adds real size to the prompt and the bodies.
    file.text_excerpt = std::string(4000, 'x');
    attachments.push_back(file);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Times only the two reads, for comparison with the building below.
void BM_ReferenceStoreRead(benchmark::State& bench) {
  auto& f = fixture();
  for (auto _ : bench) {
    auto history = db::recent_messages(f.store.conn, 72);
    auto memories = db::important_memories(f.store.conn, 12);
    benchmark::DoNotOptimize(history);
    benchmark::DoNotOptimize(memories);
  }
}
BENCHMARK(BM_ReferenceStoreRead)->Unit(benchmark::kMicrosecond);

void BM_SystemPrompt(benchmark::State& bench) {
  auto& f = fixture();
  for (auto _ : bench) {
    // The context is built inside the loop, so its construction is part of each timed iteration.
    ai::PromptContext context{f.prefs,      f.profile, f.message, f.attachments, f.history, f.memories, "worried",
                              std::nullopt, 16,        30};
    auto prompt = ai::build_system_prompt(context);
    benchmark::DoNotOptimize(prompt);
  }
}
BENCHMARK(BM_SystemPrompt)->Unit(benchmark::kMicrosecond);

void BM_PromptAndBothBodies(benchmark::State& bench) {
  auto& f = fixture();
  for (auto _ : bench) {
    ai::PromptContext context{f.prefs,      f.profile, f.message, f.attachments, f.history, f.memories, "worried",
                              std::nullopt, 16,        30};
    const std::string prompt = ai::build_system_prompt(context);
    const auto parts = ai::build_user_parts(f.message, f.attachments, f.prefs.language);
    // Both request bodies are built from the same prompt, history and parts, and timed together.
    auto responses = ai::responses_request_body("gpt-4.1-mini", prompt, f.history, parts);
    auto chat = ai::chat_completions_request_body("gpt-4.1-mini", ai::chat_messages(prompt, f.history, parts));
    benchmark::DoNotOptimize(responses);
    benchmark::DoNotOptimize(chat);
  }
}
BENCHMARK(BM_PromptAndBothBodies)->Unit(benchmark::kMicrosecond);

}  // namespace

// Plain console output: no ratio to the reference is printed here.
BENCHMARK_MAIN();
