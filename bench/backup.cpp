// Export and import of the backup text through the command table, over a store
// with 100,000 chat messages set up as the app's own, beside a `sqlite3 .dump`
// of the same file measured in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "bench_report.hpp"
#include "db/backup.hpp"
#include "shell/app_state.hpp"
#include "shell/commands.hpp"
#include "store_app.hpp"

// Declared for posix_spawnp below, so sqlite3 starts with this process's environment, including
// the PATH it is looked up on.
extern char** environ;

namespace {

// Sizes of the shared store, passed to StoreApp once when the fixture is first built.
constexpr int kMessages = 100'000;
constexpr int kMemories = 2'000;

// Adds to the store one slot for the last export, so the import benchmarks can reuse the text
// BM_ExportCommand produced.
struct Fixture : bench_support::StoreApp {
  std::string exported;  // the command's answer: the text as a JSON string

  Fixture() : StoreApp(kMessages, kMemories) {}
};

// Function-local static, so the store is built on first use and shared by every benchmark here;
// imports and restores write into the same store the export read.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Looks the command up by name and runs it on the fixture's app and state, as the page's call
// would; an unknown name comes back as an error.
base::Result<std::string> run(const char* name, const nlohmann::json& args) {
  auto& f = fixture();
  const shell::CommandSpec* spec = shell::find_command(name);
  if (!spec) return std::unexpected("command not in the table");
  shell::CommandContext ctx{f.app, *f.state};
  return spec->run(ctx, shell::ArgReader(name, args));
}

void BM_ExportCommand(benchmark::State& bench) {
  auto& f = fixture();
  for (auto _ : bench) {
    auto out = run("export_local_backup", nlohmann::json::object());
    if (!out) return bench.SkipWithError(out.error().text.c_str());
    f.exported = std::move(*out);
  }
  // Size of the last export in MiB; for example, 52,428,800 bytes shows as 50.
  bench.counters["text_MiB"] = static_cast<double>(f.exported.size()) / (1 << 20);
}
BENCHMARK(BM_ExportCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ImportCommand(benchmark::State& bench) {
  auto& f = fixture();
  // When the import runs without the export before it (for example under a filter), one export is
  // made here, outside the timed loop.
  if (f.exported.empty()) {
    auto out = run("export_local_backup", nlohmann::json::object());
    if (!out) return bench.SkipWithError(out.error().text.c_str());
    f.exported = std::move(*out);
  }
  // The command answers with a JSON string, so parsing it and taking the string gives the raw
  // text; this happens once, so only the import itself is timed.
  const nlohmann::json args = {{"rawBackup", nlohmann::json::parse(f.exported).get<std::string>()}};
  for (auto _ : bench) {
    auto out = run("import_local_backup", args);
    if (!out) return bench.SkipWithError(out.error().text.c_str());
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ImportCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

// The import's two halves, to see where its time goes (no target of their own):
// reading the text into records, and writing them into the store.
const std::string& exported_text() {
  // Filled on the first call; if the export fails it stays empty, each caller skips, and a later
  // call tries again.
  auto& f = fixture();
  static std::string text;
  if (text.empty()) {
    if (f.exported.empty()) {
      auto out = run("export_local_backup", nlohmann::json::object());
      if (out) f.exported = std::move(*out);
    }
    if (!f.exported.empty()) text = nlohmann::json::parse(f.exported).get<std::string>();
  }
  return text;
}

void BM_ImportDecode(benchmark::State& bench) {
  const std::string& text = exported_text();
  if (text.empty()) return bench.SkipWithError("no export");
  for (auto _ : bench) {
    auto blob = db::prepare_backup_import(text);
    if (!blob) return bench.SkipWithError(blob.error().text.c_str());
    benchmark::DoNotOptimize(blob);
  }
}
BENCHMARK(BM_ImportDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ImportRestore(benchmark::State& bench) {
  auto& f = fixture();
  const std::string& text = exported_text();
  // Decoded once before the loop, so each iteration times only the write into the store.
  auto blob = db::prepare_backup_import(text);
  if (!blob) return bench.SkipWithError(blob.error().text.c_str());
  for (auto _ : bench) {
    auto restored =
        shell::with_db(*f.state, [&](db::Connection& conn) { return db::restore_backup(conn, f.store.clock, *blob); });
    if (!restored) return bench.SkipWithError(restored.error().text.c_str());
  }
}
BENCHMARK(BM_ImportRestore)->Unit(benchmark::kMillisecond)->Iterations(5);

// The reference: the sqlite3 shell writing the whole store as SQL text.
void BM_SqliteDump(benchmark::State& bench) {
  auto& f = fixture();
  // The same file the app state writes to, so the dump reads the data the commands use.
  const std::string file = f.store.file().string();
  for (auto _ : bench) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dump goes to /dev/null, so its time is producing the SQL text, not showing it.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"sqlite3", file.c_str(), ".dump", nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH; a nonzero rc means sqlite3 could not be started at all.
    const int rc = posix_spawnp(&pid, "sqlite3", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return bench.SkipWithError("sqlite3 cannot be started");
    int status = 0;
    // Waiting inside the loop puts the whole dump, to the child's exit, in each iteration's time.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return bench.SkipWithError("sqlite3 .dump failed");
  }
}
BENCHMARK(BM_SqliteDump)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Names carry "/iterations:5" because Iterations(5) adds it to the registered name; export may
  // take at most 3 times the dump, import at most 4 times.
  return bench_support::run_and_compare(argc, argv,
                                        {{"BM_ExportCommand/iterations:5", "BM_SqliteDump/iterations:5", 3.0},
                                         {"BM_ImportCommand/iterations:5", "BM_SqliteDump/iterations:5", 4.0}});
}
