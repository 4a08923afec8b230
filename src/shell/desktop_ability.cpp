/*
 * Fills the chat's desktop-action ability. Its claim runs the recogniser on the message and the
 * recent messages; when that finds an action, it returns a job. The job later runs the executor
 * against the system desktop context and turns the executor's reply into the chat's reply and
 * emotion.
 */
#include "shell/desktop_ability.hpp"

#include "abilities/desktop_executor.hpp"
#include "abilities/desktop_recognizer.hpp"

namespace shell {

void add_desktop_ability(chat::Abilities& abilities, const AppState& state) {
  // Only the clock pointer is captured, not the state, so the AppState's clock must outlive these
  // abilities.
  const models::Clock* clock = state.clock;
  abilities.desktop_action.claim = [clock](const chat::AbilityRequest& request) -> std::optional<chat::DesktopJob> {
    auto action = abilities::detect_computer_control_action(request.message, request.recent_messages, *clock);
    if (!action) return std::nullopt;
    return chat::DesktopJob(
        [action = std::move(*action), config = request.config.clone(), clock]() -> base::Result<chat::AbilityReply> {
          abilities::DesktopContext context = abilities::system_desktop_context();
          context.clock = clock;
          // An executor error leaves the job through TRY as its failure.
          const abilities::DesktopReply reply = TRY(abilities::handle_computer_control_action(action, config, context));
          return chat::AbilityReply{reply.reply, reply.emotion};
        });
  };
}

}  // namespace shell
