/*
 * Runs the store side of the companion commands on a connection the caller already holds.
 * perform_pet_action checks the action name before any read, loads the config, applies the action,
 * chooses a line from the recent assistant texts and a seed, stores that line as an assistant
 * message and returns all of it. The other functions forward to adjustments and db, with absent
 * gains counted as 0.
 */
#include "companion/commands.hpp"

#include "companion/adjustments.hpp"
#include "companion/pet_actions.hpp"
#include "companion/pet_lines.hpp"
#include "db/messages.hpp"
#include "db/settings.hpp"
#include "models/preferences.hpp"
#include "text/text.hpp"

namespace companion {

namespace {
// How many of the newest messages the line choice looks at.
constexpr uint32_t kRecentWindow = 30;
}  // namespace

base::Result<models::PetActionPayload> perform_pet_action(db::Connection& conn, const models::Clock& clock,
                                                          std::string_view action,
                                                          const std::optional<std::string>& language_override) {
  // Whitespace and case are ignored, so " Feed " is accepted as "feed".
  const std::string name = text::trim_lower(action);
  if (name != "feed" && name != "rest" && name != "play") {
    return base::fail(base::ErrorKind::invalid, "invalid action");
  }

  auto config = TRY(db::load_app_config(conn));
  // The override changes only this in-memory config; nothing is saved.
  if (language_override) config.language = models::normalize_language(*language_override);

  auto outcome = TRY(companion::apply_pet_action(conn, clock, name));

  // Read before the new line is appended, so that line is not among the 30 texts passed to
  // pet_action_line.
  const auto recent = TRY(db::recent_assistant_texts(conn, kRecentWindow));

  // The seed comes from the current time, the profile after the action, the action name and its
  // outcome.
  const uint64_t seed = pet_action_seed(clock.now(), outcome.profile, name, outcome.outcome);
  const LineVariant line =
      pet_action_line(config, outcome.profile, name, outcome.outcome, outcome.seconds, recent, seed);
  auto stored = TRY(db::append_message(conn, clock, "assistant", line.text, line.emotion));

  const bool refused = outcome.refused();
  return models::PetActionPayload{name, std::move(stored), std::move(outcome.profile), refused};
}

base::Result<models::VoxaProfile> apply_challenge_outcome(db::Connection& conn, const models::Clock& clock,
                                                          bool success, std::optional<uint32_t> energy_gain,
                                                          std::optional<uint32_t> xp_gain,
                                                          std::optional<uint32_t> bond_gain) {
  return companion::apply_challenge_outcome(conn, clock, success, energy_gain.value_or(0), xp_gain.value_or(0),
                                            bond_gain.value_or(0));
}

base::Result<models::AppConfig> update_mute_mode(db::Connection& conn, const models::Clock& clock, bool muted) {
  return db::update_mute_mode(conn, clock, muted);
}

}  // namespace companion
