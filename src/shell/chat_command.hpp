#pragma once

// `send_chat_message` on the shell's side: the store port over AppState's lock,
// and the wiring of the model and the abilities into the chat pipeline.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "chat/send_chat_message.hpp"
#include "models/attachment.hpp"
#include "models/records.hpp"
#include "shell/app_state.hpp"

namespace shell {

// Each step is one with_db call: lock, run, release.
class AppStateStore final : public chat::Store {
 public:
  explicit AppStateStore(AppState& state) : state_(state) {}
  base::Status step(const std::function<base::Status(db::Connection&)>& work) override;

 private:
  AppState& state_;
};

// The abilities of the routing step. An ability whose module is not wired here
// yet stays empty and claims nothing.
chat::Abilities chat_abilities(const AppState& state);

// The hosted model, only when an OpenAI key is configured (else empty, and the
// local engine answers). Its deadline counts from `arrived`, when the chat
// call came in.
chat::ModelCall chat_model(const AppState& state,
                           std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now());

base::Result<models::ChatReplyPayload> send_chat_message(
    AppState& state, std::string message, std::optional<std::vector<models::ChatAttachmentInput>> attachments,
    std::optional<std::string> language_override,
    std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now());

}  // namespace shell
