#pragma once

#include <string>

#include "base/result.hpp"
#include "db/cloud_merge.hpp"
#include "models/records.hpp"
#include "shell/app_state.hpp"
#include "shell/commands.hpp"
#include "shell/window.hpp"

// The commands that export, replace or merge the whole local state.
namespace shell {

// The backup text of the refreshed local state, as a JSON string.
base::Result<JsonText> export_local_backup(AppState& state);

// The commands above that build copies of the whole state (export, import,
// reset): once one is done, the memory it freed goes back to the system.
bool builds_whole_state_copies(std::string_view command);
// Hands the heap's free memory back to the system (glibc keeps it otherwise).
void return_free_memory();
// Once at start: freed large blocks and the free top of every thread's heap go
// back to the system when they are freed, not only at return_free_memory.
void return_large_frees_at_once();

// Checks and restores a backup text, then answers a fresh payload and puts the
// restored placement back on the window `main` (a failure of that last step is ignored).
base::Result<models::BootstrapPayload> import_local_backup(App& app, AppState& state,
                                                                         const std::string& raw_backup);

// Empties the store, seeds a newborn companion, answers a fresh payload and
// re-applies the default placement.
base::Result<models::BootstrapPayload> reset_local_account(App& app, AppState& state);

base::Result<models::VoxaProfile> merge_cloud_profile_progress(AppState& state,
                                                                             const db::CloudProgressInput& input);

}  // namespace shell
