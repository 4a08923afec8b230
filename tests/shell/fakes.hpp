#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "shell/dispatcher.hpp"
#include "shell/env.hpp"
#include "shell/app_ports.hpp"
#include "support/command_state.hpp"
#include "support/fake_clock.hpp"

namespace shell_testing {

// Records every call; a call named in `fail` answers that error instead.
class FakeWindow final : public shell::Window {
 public:
  base::Status set_min_size(shell::LogicalSize size) override {
    return record("set_min_size " + std::to_string(size.width) + "x" + std::to_string(size.height), "set_min_size");
  }
  base::Status set_size(shell::LogicalSize size) override {
    if (auto s = record("set_size " + std::to_string(size.width) + "x" + std::to_string(size.height), "set_size"); !s)
      return s;
    this->size = size;
    return {};
  }
  base::Status set_position(shell::LogicalPosition p) override {
    if (auto s = record("set_position " + std::to_string(p.x) + "," + std::to_string(p.y), "set_position"); !s)
      return s;
    position = p;
    return {};
  }
  base::Status set_always_on_top(bool on) override {
    if (auto s = record(std::string("set_always_on_top ") + (on ? "true" : "false"), "set_always_on_top"); !s) return s;
    always_on_top = on;
    return {};
  }
  base::Result<shell::LogicalPosition> outer_position() override {
    if (auto s = record("outer_position", "outer_position"); !s) return std::unexpected(s.error());
    return position;
  }
  base::Result<shell::LogicalSize> outer_size() override {
    if (auto s = record("outer_size", "outer_size"); !s) return std::unexpected(s.error());
    return size;
  }

  std::vector<std::string> calls;
  std::map<std::string, std::string> fail;  // operation name -> error text
  shell::LogicalPosition position{80, 80};
  shell::LogicalSize size{240, 240};
  bool always_on_top = true;

 private:
  base::Status record(std::string call, const std::string& op) {
    calls.push_back(std::move(call));
    if (auto it = fail.find(op); it != fail.end()) return std::unexpected(it->second);
    return {};
  }
};

class FakeApp final : public shell::App {
 public:
  shell::Window* main_window() override { return has_window ? &window : nullptr; }
  void emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard guard(mutex);
    events.emplace_back(std::string(event), payload);
  }
  base::Status register_global_shortcut(std::string_view accelerator, shell::ShortcutHandler h) override {
    shortcuts.emplace_back(accelerator);
    if (shortcut_error) return std::unexpected(*shortcut_error);
    handler = std::move(h);
    return {};
  }

  FakeWindow window;
  bool has_window = true;
  std::optional<std::string> shortcut_error;
  std::vector<std::string> shortcuts;
  shell::ShortcutHandler handler;
  std::mutex mutex;
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

// Keeps the one answer of a request.
class RecordingResponder final : public shell::Responder {
 public:
  void resolve(std::string json_text) override {
    std::lock_guard guard(mutex_);
    ++calls;
    resolved = std::move(json_text);
    done_.notify_all();
  }
  void reject(std::string message) override {
    std::lock_guard guard(mutex_);
    ++calls;
    rejected = std::move(message);
    done_.notify_all();
  }
  // Waits for the answer of a task command.
  void wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return calls > 0; });
  }
  // The same, giving up after `limit`; whether it was answered.
  bool wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, limit, [this] { return calls > 0; });
  }

  int calls = 0;
  std::optional<std::string> resolved;
  std::optional<std::string> rejected;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
};

// A dispatcher over a fresh command state and a fake app, the set-up of the
// tests that drive commands as the page does. `start` builds both (after a
// test has set the clock or the environment it needs).
struct CommandFixture : ::testing::Test {
  testing_support::FakeClock clock;
  FakeApp app;
  std::shared_ptr<shell::AppState> state;
  std::unique_ptr<shell::Dispatcher> dispatcher;

  void start(ai::AiConfig config = {}) {
    state = testing_support::make_command_state(clock, std::move(config));
    ASSERT_TRUE(state);
    dispatcher = std::make_unique<shell::Dispatcher>(app, state);
  }
};

// Sends a chat message as the page does, waits for the answer and returns it
// parsed (null when the command was refused, with the test failed).
inline nlohmann::json send_chat(shell::Dispatcher& dispatcher, const std::string& message,
                                const std::string& language) {
  auto responder = std::make_shared<RecordingResponder>();
  EXPECT_TRUE(
      dispatcher.dispatch("send_chat_message", {{"message", message}, {"languageOverride", language}}, responder));
  responder->wait();
  EXPECT_TRUE(responder->resolved) << responder->rejected.value_or("");
  return nlohmann::json::parse(responder->resolved.value_or("null"));
}

inline shell::EnvLookup map_env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    if (auto it = vars.find(std::string(name)); it != vars.end()) return it->second;
    return std::nullopt;
  };
}

}  // namespace shell_testing
