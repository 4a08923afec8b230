#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "db/cloud_merge.hpp"
#include "models/records.hpp"
#include "shell/app_state.hpp"
#include "shell/json_text.hpp"
#include "shell/app_ports.hpp"

// The commands that export, replace or merge the whole local state.
namespace shell {

// The backup text of the refreshed local state, as a JSON string.
base::Result<JsonText> export_local_backup(AppState& state);

// Checks and restores a backup text, then answers a fresh payload and puts the
// restored placement back on the window `main` (a failure of that last step is ignored).
base::Result<models::BootstrapPayload> import_local_backup(App& app, AppState& state, std::string_view raw_backup);

// Empties the store, seeds a newborn companion, answers a fresh payload and
// re-applies the default placement.
base::Result<models::BootstrapPayload> reset_local_account(App& app, AppState& state);

base::Result<models::VoxaProfile> merge_cloud_profile_progress(AppState& state, const db::CloudProgressInput& input);

}  // namespace shell
