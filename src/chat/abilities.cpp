/*
 * Gives each ability id a display word and routes a request through the abilities table in its
 * fixed order, returning the first claim. Two ask overloads wrap the lookup and desktop claim
 * functions. Each fills the matching job field of Claim and leaves the other one empty.
 */
#include "chat/abilities.hpp"

namespace chat {

std::string_view to_string(AbilityId id) {
  switch (id) {
    case AbilityId::image_generation:
      return "image generation";
    case AbilityId::image_search:
      return "image search";
    case AbilityId::web_search:
      return "web search";
    case AbilityId::desktop_action:
      return "desktop action";
    case AbilityId::ebook_references:
      return "e-book references";
  }
  // Reached only by a value outside the enumerators.
  return "ability";
}

namespace {

std::optional<Claim> ask(AbilityId id, const LookupAbility& ability, const AbilityRequest& request) {
  if (!ability.claim) return std::nullopt;
  auto job = ability.claim(request);
  // A claim that returns nothing, or returns an empty function, counts as no claim, so a returned
  // Claim always holds a callable job.
  if (!job || !*job) return std::nullopt;
  return Claim{id, std::move(*job), {}};
}

std::optional<Claim> ask(AbilityId id, const DesktopAbility& ability, const AbilityRequest& request) {
  if (!ability.claim) return std::nullopt;
  auto job = ability.claim(request);
  if (!job || !*job) return std::nullopt;
  return Claim{id, {}, std::move(*job)};
}

}  // namespace

std::optional<Claim> route(const Abilities& abilities, const AbilityRequest& request) {
  if (auto c = ask(AbilityId::image_generation, abilities.image_generation, request)) return c;
  if (auto c = ask(AbilityId::image_search, abilities.image_search, request)) return c;
  if (auto c = ask(AbilityId::web_search, abilities.web_search, request)) return c;
  if (auto c = ask(AbilityId::desktop_action, abilities.desktop_action, request)) return c;
  if (auto c = ask(AbilityId::ebook_references, abilities.ebook_references, request)) return c;
  return std::nullopt;
}

}  // namespace chat
