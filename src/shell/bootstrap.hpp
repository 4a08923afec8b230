#pragma once

#include <string>

#include "db/connection.hpp"
#include "db/settings.hpp"
#include "models/clock.hpp"
#include "models/records.hpp"
#include "shell/app_state.hpp"

namespace shell {

inline constexpr uint32_t kBootstrapMessages = 24;

// Everything the page renders at start: settings, preferences, the refreshed
// profile (refreshing writes it), the 24 newest messages oldest first, and
// whether onboarding is still needed. The caller holds the lock.
base::Result<models::BootstrapPayload> build_bootstrap_payload(db::Connection& conn, const models::Clock& clock);

// The companion's first message after onboarding, in the configured language.
std::string onboarding_intro_text(const models::AppConfig& config);

// The commands. Each runs its store work in one transaction under the lock.
base::Result<models::BootstrapPayload> bootstrap_voxa(AppState& state);
base::Result<models::AppConfig> update_preferences(AppState& state, const models::AppConfig& values);
// Stores the preferences, marks onboarding done, writes what the companion now
// knows as memories, adds the intro message and answers a fresh payload.
base::Result<models::BootstrapPayload> complete_onboarding(AppState& state, const models::AppConfig& values);

}  // namespace shell
