// The writer of the crash benchmark (bench/crash_writes.sh): opens the store
// the way the app does and appends chat messages, one committed transaction
// each, writing a message's number to standard output only once its COMMIT has
// returned: what it printed is what it acknowledged.
//
//   tavizo_store_writer write DATA_HOME      appends until killed
//   tavizo_store_writer check DATA_HOME N    are messages 1..N all there, and is the file sound?

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "db/messages.hpp"
#include "shell/app_state.hpp"
#include "shell/startup.hpp"
#include "no_window_app.hpp"

namespace {

using bench_support::NoWindowApp;

constexpr std::string_view kPrefix = "crash write ";

// The highest number written so far (0 for none), and whether 1..N are all there.
struct Found {
  long highest = 0;
  long count = 0;
};

base::Result<Found> found(db::Connection& conn) {
  auto stmt =
      TRY(conn.prepare("SELECT COALESCE(MAX(CAST(substr(content, 13) AS INTEGER)), 0), COUNT(*) FROM messages "
                       "WHERE content LIKE 'crash write %'"));
  if (!TRY(stmt.step())) return Found{};
  return Found{static_cast<long>(stmt.int64(0)), static_cast<long>(stmt.int64(1))};
}

int fail(const std::string& what) {
  std::fprintf(stderr, "store writer: %s\n", what.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: write DATA_HOME | check DATA_HOME N");
  const std::string mode = argv[1];
  const std::string home = argv[2];
  NoWindowApp app;
  shell::SetupOptions options;
  options.env = [home](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_DATA_HOME") return home;
    return std::nullopt;
  };
  auto state = shell::setup(app, options);
  if (!state) return fail(state.error().text);

  if (mode == "check") {
    if (argc < 4) return fail("check needs the last acknowledged number");
    const long acknowledged = std::atol(argv[3]);
    auto sound = shell::with_db(**state, [](db::Connection& c) -> base::Result<std::string> {
      auto stmt = TRY(c.prepare("PRAGMA integrity_check"));
      if (!TRY(stmt.step())) return std::string("no answer");
      return stmt.text(0);
    });
    if (!sound) return fail(sound.error().text);
    auto have = shell::with_db(**state, [](db::Connection& c) { return found(c); });
    if (!have) return fail(have.error().text);
    std::printf("%ld %ld %s\n", have->highest, have->count, sound->c_str());
    // Numbers are written in order without gaps, so all of 1..N are there
    // exactly when the count is the highest number and that is at least N.
    return *sound == "ok" && have->count == have->highest && have->highest >= acknowledged ? 0 : 1;
  }
  if (mode != "write") return fail("unknown mode " + mode);

  auto have = shell::with_db(**state, [](db::Connection& c) { return found(c); });
  if (!have) return fail(have.error().text);
  for (long n = have->highest + 1;; ++n) {
    const std::string content = std::string(kPrefix) + std::to_string(n);
    auto stored = shell::with_db_transaction(
        **state, [&](db::Connection& c) { return db::append_message(c, *(*state)->clock, "user", content, "idle"); });
    if (!stored) return fail(stored.error().text);
    const std::string line = std::to_string(n) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 3;
  }
}
