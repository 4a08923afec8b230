#pragma once

// The routing step's seam: the abilities a chat message may be routed to, in
// their fixed order (image generation, image search, web search, desktop action,
// e-book references). The first that claims the message answers it.
//
// Each ability is a claim function: it looks at the message (quickly, without
// the store lock and without waiting for anything) and, when the message is for
// it, returns the job to run. An ability left empty claims nothing, so the
// message goes on to the next one and finally to the model or the local engine.
//
// A claim captures what its job needs (the query, a copy of the preferences);
// the job runs later on the chat task with no lock held:
// - a lookup job (image generation, image search, web search, e-book references)
//   may wait for the network and always gives the line to store, its own failure
//   lines included (it writes the warning record itself through base::warn);
// - the desktop job runs on the blocking pool and gives the action's line, or
//   the executor's error text, which the chat command turns into its failure line.
// The chat command stores the line as built (no post-processing), credits the
// interaction with its emotion and answers "remembered" false.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "models/records.hpp"

namespace chat {

// A line an ability answers with, stored as built.
struct AbilityReply {
  std::string text;
  std::string emotion;
  bool operator==(const AbilityReply&) const = default;
};

// What a claim function sees.
struct AbilityRequest {
  std::string_view message;                                 // trimmed, as the user typed it (not lower-cased)
  const std::vector<models::ChatMessage>& recent_messages;  // oldest first, ends with the user turn
  const models::AppConfig& config;                          // the language in force for this request
};

using LookupJob = std::function<AbilityReply()>;
using DesktopJob = std::function<base::Result<AbilityReply>()>;

struct LookupAbility {
  std::function<std::optional<LookupJob>(const AbilityRequest&)> claim;
};
struct DesktopAbility {
  std::function<std::optional<DesktopJob>(const AbilityRequest&)> claim;
};

// The routing table. Fields are in routing order.
struct Abilities {
  LookupAbility image_generation;
  LookupAbility image_search;
  LookupAbility web_search;
  DesktopAbility desktop_action;
  LookupAbility ebook_references;
};

enum class AbilityId { image_generation, image_search, web_search, desktop_action, ebook_references };
std::string_view to_string(AbilityId id);

// The winning claim of the routing step.
struct Claim {
  AbilityId id;
  LookupJob lookup;    // set for every ability but the desktop action
  DesktopJob desktop;  // set for the desktop action
};

// Asks each provided ability in order; the first claim wins.
std::optional<Claim> route(const Abilities& abilities, const AbilityRequest& request);

}  // namespace chat
