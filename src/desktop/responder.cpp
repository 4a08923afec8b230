/*
 * Implements the page's reply channel. Each `PageResponder` answers at most once, guarded by an
 * atomic flag that resolve, reject, `reject_with_kind` and the destructor all swap. `answer`
 * chooses between a shared-memory handoff, a stashed body fetched by ticket, or an inline settling
 * script. `StartupTrace` wraps another responder to log when the first bootstrap reply leaves, and
 * `settle` turns a Result into resolve or reject.
 */
#include "desktop/responder.hpp"

#include <cstdio>

#include "desktop/bridge.hpp"
#include "text/text.hpp"

namespace desktop {

using json = nlohmann::json;

PageResponder::PageResponder(Deliver deliver, std::string page, std::int64_t id, std::string command, Stash stash,
                             Handoff handoff)
    : deliver_(std::move(deliver)),
      stash_(std::move(stash)),
      handoff_(std::move(handoff)),
      page_(std::move(page)),
      id_(id),
      command_(std::move(command)) {}

PageResponder::~PageResponder() {
  // exchange sets the flag and returns its old value, so only a responder that never answered
  // sends the unanswered rejection.
  if (done_.exchange(true) || !deliver_) return;
  try {
    deliver_(reject_script(page_, id_, unanswered_text(command_)));
  } catch (...) {
    // Nothing more can be done from a destructor; the page's own time-out remains.
  }
}

void PageResponder::resolve(std::string json_text) {
  if (done_.exchange(true)) return;
  answer(true, std::move(json_text));
}

void PageResponder::reject(std::string message) {
  if (done_.exchange(true)) return;
  answer(false, std::move(message));
}

void PageResponder::reject_with_kind(std::string message, base::ErrorKind kind) {
  if (done_.exchange(true) || !deliver_) return;
  deliver_(reject_with_kind_script(page_, id_, message, base::to_string(kind)));
}

void PageResponder::answer(bool ok, std::string text) {
  if (!deliver_) return;
  // A handoff that returns false falls through to the stash, and a stash that gives no ticket
  // falls through to the inline script, so a large answer is still delivered.
  if (text.size() > kLargePayload && handoff_ && handoff_(ok, text)) return;
  if (text.size() > kLargePayload && stash_) {
    // The page decodes what it fetches as UTF-8 and takes it only at the
    // length it must come to.
    if (!text::is_valid_utf8(text)) text = text::to_valid_utf8(text);
    const std::size_t length = text::utf16_length(text);
    if (auto ticket = stash_(text)) return deliver_(fetch_answer_script(page_, id_, ok, *ticket, length));
  }
  deliver_(ok ? resolve_script(page_, id_, text) : reject_script(page_, id_, text));
}

std::string unanswered_text(std::string_view command) {
  return std::string(command) + " ended without an answer";
}

StartupTrace::StartupTrace(std::shared_ptr<shell::Responder> inner, std::chrono::steady_clock::time_point started)
    : inner_(std::move(inner)), started_(started) {}

void StartupTrace::resolve(std::string json_text) {
  note("answer");
  inner_->resolve(std::move(json_text));
}

void StartupTrace::reject(std::string message) {
  note("rejection");
  inner_->reject(std::move(message));
}

void StartupTrace::reject_with_kind(std::string message, base::ErrorKind kind) {
  note("rejection");
  inner_->reject_with_kind(std::move(message), kind);
}

void StartupTrace::note(const char* what) {
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
  std::fprintf(stderr, "startup: first bootstrap_voxa %s after %.1f ms\n", what, ms);
  std::fflush(stderr);
}

void settle(shell::Responder& responder, const base::Result<json>& result) {
  if (result)
    responder.resolve(result->dump(-1, ' ', false, json::error_handler_t::replace));
  else
    responder.reject(result.error().text);
}

}  // namespace desktop
