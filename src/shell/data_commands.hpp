#pragma once

#include <expected>
#include <string>

#include "db/cloud_merge.hpp"
#include "models/records.hpp"
#include "shell/app_state.hpp"
#include "shell/window.hpp"

// The commands that export, replace or merge the whole local state.
namespace shell {

// The backup text of the refreshed local state.
std::expected<std::string, std::string> export_local_backup(AppState& state);

// Checks and restores a backup text, then answers a fresh payload and puts the
// restored placement back on the window `main` (a failure of that last step is ignored).
std::expected<models::BootstrapPayload, std::string> import_local_backup(App& app, AppState& state,
                                                                         const std::string& raw_backup);

// Empties the store, seeds a newborn companion, answers a fresh payload and
// re-applies the default placement.
std::expected<models::BootstrapPayload, std::string> reset_local_account(App& app, AppState& state);

std::expected<models::VoxaProfile, std::string> merge_cloud_profile_progress(AppState& state,
                                                                             const db::CloudProgressInput& input);

}  // namespace shell
