#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "shell/dispatcher.hpp"

namespace desktop {

// Answers one call of the page, exactly once, from whichever thread finishes
// it. `deliver` hands the settling script to the main thread. An answer
// longer than kLargePayload goes to `handoff` when there is one (it hands the
// text over in shared memory, taking it, or returns false and leaves it),
// else to `stash`, which keeps it behind a
// pass and returns the pass (taking the text) or nothing (leaving it); the
// script then only names the pass. A responder dropped without an answer (a
// task discarded at shutdown, a handler that forgot) rejects the call, so the
// page's promise never waits forever.
class PageResponder final : public shell::Responder {
 public:
  using Deliver = std::function<void(std::string script)>;
  using Stash = std::function<std::optional<std::string>(std::string& body)>;
  using Handoff = std::function<bool(bool ok, std::string& body)>;
  PageResponder(Deliver deliver, std::string page, std::int64_t id, std::string command, Stash stash = nullptr,
                Handoff handoff = nullptr);
  ~PageResponder() override;
  PageResponder(const PageResponder&) = delete;
  PageResponder& operator=(const PageResponder&) = delete;

  void resolve(std::string json_text) override;
  void reject(std::string message) override;
  // Always in the settling script itself: a refusal's text is short.
  void reject_with_kind(std::string message, base::ErrorKind kind) override;

 private:
  void answer(bool ok, std::string text);

  Deliver deliver_;
  Stash stash_;
  Handoff handoff_;
  std::string page_;
  std::int64_t id_;
  std::string command_;
  std::atomic<bool> done_{false};
};

// The rejection of a call whose reply was dropped unanswered.
std::string unanswered_text(std::string_view command);

// Passes the answer on and notes on standard error when it left (start-up benchmark).
class StartupTrace final : public shell::Responder {
 public:
  StartupTrace(std::shared_ptr<shell::Responder> inner, std::chrono::steady_clock::time_point started);
  void resolve(std::string json_text) override;
  void reject(std::string message) override;
  void reject_with_kind(std::string message, base::ErrorKind kind) override;

 private:
  void note(const char* what);
  std::shared_ptr<shell::Responder> inner_;
  std::chrono::steady_clock::time_point started_;
};

// Resolves with the value's compact JSON, or rejects with the error's text.
void settle(shell::Responder& responder, const base::Result<nlohmann::json>& result);

}  // namespace desktop
