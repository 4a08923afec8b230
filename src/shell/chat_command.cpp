/*
 * Connects the shell's state to the chat pipeline. It supplies a store that runs each database
 * step under the lock, the lookup and desktop abilities, and a model call aimed at the configured
 * OpenAI host. The request is then handed to chat::send_chat_message.
 */
#include "shell/chat_command.hpp"

#include "ai/call_openai.hpp"
#include "shell/desktop_ability.hpp"
#include "shell/lookup_abilities.hpp"
#include "shell/outside_services.hpp"

namespace shell {

// Each step takes and releases the lock on its own, with no transaction around the steps.
base::Status AppStateStore::step(const std::function<base::Status(db::Connection&)>& work) {
  return with_db(state_, [&](db::Connection& conn) -> base::Status { return work(conn); });
}

chat::Abilities chat_abilities(const AppState& state) {
  chat::Abilities abilities;
  add_lookup_abilities(abilities, state);
  add_desktop_ability(abilities, state);
  return abilities;
}

chat::ModelCall chat_model(const AppState& state, std::chrono::steady_clock::time_point arrived) {
  // The hosts, HTTP client and home page are fetched again for each message.
  const OutsideServices services = outside_services();
  return ai::openai_model_step(state.ai, services.hosts, *state.clock, services.http,
                               net::user_agent(services.home_page), arrived);
}

base::Result<models::ChatReplyPayload> send_chat_message(
    AppState& state, std::string message, std::optional<std::vector<models::ChatAttachmentInput>> attachments,
    std::optional<std::string> language_override, std::chrono::steady_clock::time_point arrived) {
  // The store only borrows the state, so it lives just for this call.
  AppStateStore store(state);
  chat::ChatServices services{store, *state.clock, chat_abilities(state), chat_model(state, arrived)};
  return chat::send_chat_message(
      services, chat::ChatRequest{std::move(message), std::move(attachments), std::move(language_override)});
}

}  // namespace shell
