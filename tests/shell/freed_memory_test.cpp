// Memory after the commands over the whole state: what they freed goes back
// to the system, also from the command thread's own heap.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/connection.hpp"
#include "db/messages.hpp"
#include "db/schema.hpp"
#include "fakes.hpp"
#include "shell/data_commands.hpp"
#include "shell/dispatcher.hpp"
#include "shell/freed_memory.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_dir.hpp"

namespace {

using nlohmann::json;
using shell_testing::FakeApp;
using shell_testing::RecordingResponder;

// The resident anonymous memory of this process, in bytes.
std::size_t resident_anonymous() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("RssAnon:", 0) == 0) return std::stoul(line.substr(8)) * 1024;
  ADD_FAILURE() << "no RssAnon in /proc/self/status";
  return 0;
}

TEST(Memory, WorkFreedOnAThreadOfItsOwnGoesBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory in its quarantine";
#endif
  shell::return_large_frees_at_once();
  const std::size_t before = resident_anonymous();
  std::size_t peak = 0;
  // Like an import on the command thread: one large buffer first (left alone,
  // glibc would raise its thresholds past it), then many small nodes in that
  // thread's own heap, all freed at the end.
  std::thread([&] {
    {
      std::string whole(24u << 20, 'x');
    }
    std::vector<std::unique_ptr<std::string>> nodes;
    for (int i = 0; i < 200'000; ++i)
      nodes.push_back(std::make_unique<std::string>(96, static_cast<char>('a' + i % 26)));
    peak = resident_anonymous();
    nodes.clear();
    shell::return_free_memory();
  }).join();
  ASSERT_GT(peak, before + (20u << 20));
  EXPECT_LT(resident_anonymous(), before + (4u << 20)) << "before " << before << ", peak " << peak;
}

struct StoreOnFile : ::testing::Test {
  testing_support::FakeClock clock;
  testing_support::TempDir dir;
  FakeApp app;
  std::shared_ptr<shell::AppState> state;
  std::unique_ptr<shell::Dispatcher> dispatcher;

  void SetUp() override {
    auto conn = db::Connection::open(dir / "store.sqlite3");
    ASSERT_TRUE(conn) << conn.error().text;
    ASSERT_TRUE(db::init_schema(*conn, clock));
    ASSERT_TRUE(conn->exec("BEGIN"));
    for (int i = 0; i < 3000; ++i)
      ASSERT_TRUE(db::append_message(*conn, clock, i % 2 ? "user" : "assistant",
                                     "message number " + std::to_string(i) + std::string(200, '.'), "happy"));
    ASSERT_TRUE(conn->exec("COMMIT"));
    state = std::make_shared<shell::AppState>(std::move(*conn), ai::AiConfig{}, clock);
    dispatcher = std::make_unique<shell::Dispatcher>(app, state);
  }

  std::string run(const std::string& name, const json& args = json::object()) {
    auto responder = std::make_shared<RecordingResponder>();
    EXPECT_TRUE(dispatcher->dispatch(name, args, responder)) << name;
    EXPECT_FALSE(responder->rejected) << name << ": " << responder->rejected.value_or("");
    return responder->resolved.value_or("");
  }

  // The bytes the connection's page cache holds now.
  int cache_used() {
    int current = 0;
    int highest = 0;
    auto read = shell::with_db(*state, [&](db::Connection& conn) -> base::Status {
      sqlite3_db_status(conn.raw(), SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
      return {};
    });
    EXPECT_TRUE(read);
    return current;
  }
};

TEST_F(StoreOnFile, CommandsOverTheWholeStateLeaveTheStoreCacheEmpty) {
  const std::string exported = json::parse(run("export_local_backup")).get<std::string>();
  const int emptied = cache_used();
  // An ordinary read fills the cache and keeps it.
  run("bootstrap_voxa");
  const int ordinary = cache_used();
  EXPECT_GT(ordinary, emptied);
  for (const auto& [name, args] :
       {std::pair{"import_local_backup", json{{"rawBackup", exported}}},
        std::pair{"reset_local_account", json::object()}, std::pair{"export_local_backup", json::object()}}) {
    run(name, args);
    EXPECT_LE(cache_used(), emptied) << name;
    run("bootstrap_voxa");
  }
  // The store is whole: the restored history reads back after the reset.
  run("import_local_backup", {{"rawBackup", exported}});
  auto history = shell::with_db(*state, [](db::Connection& conn) { return db::recent_messages(conn, 5000); });
  ASSERT_TRUE(history);
  EXPECT_EQ(history->size(), 3000u);
}

}  // namespace
