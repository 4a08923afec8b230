#pragma once

// The desktop action of the chat's routing step: the recogniser claims the
// message; its job runs the executor against the real desktop (the chat runs
// it on its blocking thread and turns an error into its failure line).

#include "chat/abilities.hpp"
#include "shell/app_state.hpp"

namespace shell {

// Fills the desktop member of `abilities`.
void add_desktop_ability(chat::Abilities& abilities, const AppState& state);

}  // namespace shell
