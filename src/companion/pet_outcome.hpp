#pragma once

#include <string_view>

namespace companion {

// What a pet action can come to. The refusals answer the page as refused.
enum class PetOutcome {
  started_feed,
  started_rest,
  play_ok,
  noop,
  reject_busy,
  reject_forced_sleep,
  reject_feed_cooldown,
  reject_rest_cooldown,
  reject_not_hungry,
  reject_too_energetic,
  reject_play_limit,
};

// The outcome's code, as the lines' seeds and salts spell it ("started_feed", ...).
std::string_view outcome_code(PetOutcome outcome);
bool is_refusal(PetOutcome outcome);

}  // namespace companion
