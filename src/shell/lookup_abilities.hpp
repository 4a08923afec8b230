#pragma once

// The lookup abilities of the chat's routing step: image generation, image
// search, web search and e-book references, each claiming a message by its
// detector and answering with its line (its failure line included).

#include "chat/abilities.hpp"
#include "shell/app_state.hpp"

namespace shell {

// Fills the four lookup members of `abilities`; the desktop action is not touched.
void add_lookup_abilities(chat::Abilities& abilities, const AppState& state);

}  // namespace shell
