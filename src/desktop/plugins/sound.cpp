/*
 * Handles plugin:sound|play: it reads the effect from the call's arguments, creates the shared
 * `EffectPlayer` on first use, and settles the call only when the player's callback reports the
 * outcome.
 */
#include "desktop/core.hpp"
#include "desktop/effect_player.hpp"
#include "desktop/plugins/plugin.hpp"

namespace desktop {

void sound_plugin(AppCore& core, const PluginCall& call) {
  if (call.operation != "play") return call.unsupported();
  auto effect = read_effect(call.key, call.args);
  if (!effect) return call.reject(effect.error().text);
  if (!core.effects) core.effects = std::make_unique<EffectPlayer>();
  core.effects->play(std::move(*effect), [responder = call.responder](base::Status played) {
    if (played)
      responder->resolve("null");
    else
      responder->reject(played.error().text);
  });
}

}  // namespace desktop
