/*
 * Gives each pet outcome its string code and says whether that outcome counts as a refusal.
 */
#include "companion/pet_outcome.hpp"

namespace companion {

std::string_view outcome_code(PetOutcome outcome) {
  switch (outcome) {
    case PetOutcome::started_feed:
      return "started_feed";
    case PetOutcome::started_rest:
      return "started_rest";
    case PetOutcome::play_ok:
      return "play_ok";
    case PetOutcome::noop:
      return "noop";
    case PetOutcome::reject_busy:
      return "reject_busy";
    case PetOutcome::reject_forced_sleep:
      return "reject_forced_sleep";
    case PetOutcome::reject_feed_cooldown:
      return "reject_feed_cooldown";
    case PetOutcome::reject_rest_cooldown:
      return "reject_rest_cooldown";
    case PetOutcome::reject_not_hungry:
      return "reject_not_hungry";
    case PetOutcome::reject_too_energetic:
      return "reject_too_energetic";
    case PetOutcome::reject_play_limit:
      return "reject_play_limit";
  }
  // Reached only for a value outside the listed enumerators, such as an integer cast to
  // PetOutcome, which then reads as noop.
  return "noop";
}

bool is_refusal(PetOutcome outcome) {
  switch (outcome) {
    case PetOutcome::started_feed:
    case PetOutcome::started_rest:
    case PetOutcome::play_ok:
    case PetOutcome::noop:
      return false;
    // Every reject_ outcome lands here; the three successes and noop are not refusals.
    default:
      return true;
  }
}

}  // namespace companion
