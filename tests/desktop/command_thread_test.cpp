/*
 * Tests the bridge's threading. MainThreadCalls runs jobs from other threads on the thread that
 * created it, by way of the default GLib main context, and fails them once it is closed.
 * MainThreadWindow reports a missing window through it. route_request sends synchronous commands
 * to one other thread in arrival order, while the shell's plugin calls and unknown names are
 * answered at once. The test thread plays the GTK main thread throughout, so any test that waits
 * on a cross-thread call must turn the main context itself.
 */
#include "desktop/command_thread.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "built_in_context.hpp"
#include "desktop/core.hpp"
#include "desktop/router.hpp"
#include "shell/commands.hpp"

namespace {

using namespace std::chrono_literals;
using Answer = std::pair<std::string, std::string>;

// Turns the default main context until `done` holds (the test thread plays
// the GTK main thread).
template <class Done>
void turn_main_loop_until(Done done) {
  // Each pass runs every ready event without blocking, then sleeps 1 ms so that checking done is
  // not a busy spin.
  while (!done()) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(1ms);
  }
}

// A Responder that keeps only the first answer, tagged resolve or reject, and lets the test either
// poll it or block until it arrives.
class Recorder final : public shell::Responder {
 public:
  void resolve(std::string json_text) override { settle("resolve", std::move(json_text)); }
  void reject(std::string message) override { settle("reject", std::move(message)); }
  bool answered() {
    std::lock_guard lock(mutex_);
    return answer_.has_value();
  }
  Answer wait() {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups and also covers an answer that arrived before
    // wait was called.
    done_.wait(lock, [&] { return answer_.has_value(); });
    return *answer_;
  }

 private:
  void settle(const char* how, std::string text) {
    std::lock_guard lock(mutex_);
    // A second resolve or reject is dropped, so wait always returns the first outcome.
    if (!answer_) answer_.emplace(how, std::move(text));
    done_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<Answer> answer_;
};

TEST(MainThreadCalls, ACallFromAnotherThreadRunsOnTheMainLoopAndIsWaitedFor) {
  desktop::MainThreadCalls calls;
  // The thread that constructs MainThreadCalls counts as the main thread.
  EXPECT_TRUE(calls.on_main_thread());
  std::thread::id ran_on;
  std::atomic<bool> returned{false};
  bool ran = false;
  std::thread other([&] {
    EXPECT_FALSE(calls.on_main_thread());
    const std::function<void()> job = [&] { ran_on = std::this_thread::get_id(); };
    // run blocks this thread until the main loop, turned below by the test thread, has run the
    // job.
    ran = calls.run(job);
    returned = true;
  });
  // If the main context were not turned here, the other thread's run would never return.
  turn_main_loop_until([&] { return returned.load(); });
  other.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ran_on, std::this_thread::get_id());

  // On the main thread itself a call runs at once.
  bool inline_ran = false;
  EXPECT_TRUE(calls.run([&] { inline_ran = true; }));
  EXPECT_TRUE(inline_ran);
}

TEST(MainThreadCalls, OnceTheLoopHasEndedWaitingAndLaterCallsFailWithoutRunning) {
  desktop::MainThreadCalls calls;
  std::atomic<bool> ran{false};
  std::promise<bool> waited;
  std::thread waiter([&] {
    const std::function<void()> job = [&] { ran = true; };
    waited.set_value(calls.run(job));
  });
  // Whether the call was queued already or comes after, it must not hang.
  std::this_thread::sleep_for(20ms);
  calls.close();
  EXPECT_FALSE(waited.get_future().get());
  waiter.join();
  std::thread later([&] { EXPECT_FALSE(calls.run([&] { ran = true; })); });
  later.join();
  // Draining the main context after close shows that a queued job is dropped rather than run late.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(ran.load());
}

TEST(MainThreadWindow, AGoneWindowOrAnEndedLoopIsTheMissingWindow) {
  desktop::MainThreadCalls calls;
  // The getter returns null, so every window call must end in the missing-window error.
  desktop::MainThreadWindow window(calls, [] { return nullptr; });
  std::atomic<bool> returned{false};
  std::optional<base::Result<shell::LogicalSize>> size;
  std::thread other([&] {
    size = window.outer_size();
    returned = true;
  });
  turn_main_loop_until([&] { return returned.load(); });
  other.join();
  ASSERT_TRUE(size && !*size);
  EXPECT_EQ(size->error(), "main window not found");

  calls.close();
  // Nothing turns the main loop while this thread runs, so after close these calls must fail at
  // once instead of waiting.
  std::thread after([&] {
    EXPECT_FALSE(window.live());
    const auto placed = window.set_position({1, 2});
    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error(), "main window not found");
  });
  after.join();
}

// An App with no main window, whose events go nowhere and whose shortcut registration always
// succeeds.
class NoWindowApp final : public shell::App {
 public:
  shell::Window* main_window() override { return nullptr; }
  void emit(std::string_view, const nlohmann::json&) override {}
  base::Status register_global_shortcut(std::string_view, shell::ShortcutHandler) override { return {}; }
};

// Synchronous commands of a table of our own: "hold" waits until released,
// "note" appends its number; both write down where and in which order they ran.
struct Commands {
  std::mutex mutex;
  std::vector<std::string> order;
  std::vector<std::thread::id> threads;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<shell::CommandSpec> table;

  void note(std::string what) {
    std::lock_guard lock(mutex);
    order.push_back(std::move(what));
    threads.push_back(std::this_thread::get_id());
  }

  Commands() {
    table.push_back({"hold", shell::CommandMode::inline_call,
                     [this](shell::CommandContext&, const shell::ArgReader&) -> base::Result<std::string> {
                       // This blocks until the test calls release.set_value, and every later
                       // synchronous command waits behind it.
                       released.wait();
                       note("hold");
                       return "null";
                     }});
    table.push_back({"note", shell::CommandMode::inline_call,
                     [this](shell::CommandContext&, const shell::ArgReader& args) -> base::Result<std::string> {
                       // TRY returns the error at once when n is missing or is not an integer.
                       const auto n = TRY(args.integer("n"));
                       note(std::to_string(n));
                       return std::to_string(n);
                     }});
  }
};

TEST(CommandThread, SynchronousCommandsRunOffTheCallingThreadInArrivalOrderAndPluginCallsDoNotWait) {
  Commands commands;
  NoWindowApp app;
  auto conn = db::Connection::open_memory();
  ASSERT_TRUE(conn);
  auto state = std::make_shared<shell::AppState>(std::move(*conn), ai::AiConfig{});
  desktop::RunOptions options;
  auto core = std::make_shared<desktop::AppCore>(built_in_context(), std::move(options));
  core->dispatcher = std::make_shared<shell::Dispatcher>(app, state, commands.table, 1);

  auto held = std::make_shared<Recorder>();
  // hold is routed first so that the five notes queue behind it.
  desktop::route_request(*core, request("hold", nlohmann::json::object()), held);
  std::vector<std::shared_ptr<Recorder>> notes;
  for (int n = 1; n <= 5; ++n) {
    notes.push_back(std::make_shared<Recorder>());
    desktop::route_request(*core, request("note", {{"n", n}}), notes.back());
  }
  // The store commands are queued behind the held one; the shell's own calls
  // and unknown names are answered at once.
  auto name = std::make_shared<Recorder>();
  desktop::route_request(*core, request("plugin:app|name", {}), name);
  EXPECT_EQ(name->wait(), Answer("resolve", "\"Tavizo\""));
  auto unknown = std::make_shared<Recorder>();
  desktop::route_request(*core, request("no_such_command", {}), unknown);
  EXPECT_EQ(unknown->wait(), Answer("reject", "Command no_such_command not found"));
  // Neither the held call nor the last note has an answer yet, although the shell call and the
  // unknown name have both been answered.
  EXPECT_FALSE(held->answered());
  EXPECT_FALSE(notes.back()->answered());

  commands.release.set_value();
  EXPECT_EQ(held->wait(), Answer("resolve", "null"));
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(notes[n - 1]->wait(), Answer("resolve", std::to_string(n)));
  std::lock_guard lock(commands.mutex);
  // Arrival order is kept: hold first, then the notes in the order they were routed.
  EXPECT_EQ(commands.order, (std::vector<std::string>{"hold", "1", "2", "3", "4", "5"}));
  // Every command ran on the same thread, and that thread is not the test thread.
  for (auto id : commands.threads) {
    EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(id, commands.threads.front());
  }
}

}  // namespace
