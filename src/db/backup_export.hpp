#pragma once

// Writing the backup text: the local state read into a blob under the
// database lock, then its text made without the lock.

#include <functional>
#include <string>

#include "base/result.hpp"
#include "db/backup_forms.hpp"
#include "db/connection.hpp"
#include "models/clock.hpp"

namespace db {

// Produces the profile that goes into the backup. The command passes the
// profile refresh (which stores the time-based update); the store itself does
// not depend on the companion rules.
using BackupProfileSource = std::function<base::Result<models::VoxaProfile>(Connection&)>;

// Reads, in this order and stopping at the first error: preferences, window
// settings, the profile from `profile_source`, every message and every
// memory fact by id. The caller holds the database lock.
base::Result<BackupBlob> collect_backup_blob(Connection& conn, const models::Clock& clock,
                                             const BackupProfileSource& profile_source);

// The backup text of a blob (no lock needed). Takes the next export counter
// value for the nonce. Refuses a blob whose backup would exceed the import's
// byte bounds, so that every text it returns can be imported again.
// `json_string` gives the text as a JSON string (in quotes), the form a command
// answers with; it needs no escaping, the text being an ASCII prefix and Base64.
enum class BackupTextForm { text, json_string };
base::Result<std::string> encode_backup_text(const BackupBlob& blob, const models::Clock& clock,
                                             BackupTextForm form = BackupTextForm::text);

// collect_backup_blob + encode_backup_text on one connection.
base::Result<std::string> export_local_backup(Connection& conn, const models::Clock& clock,
                                              const BackupProfileSource& profile_source);

}  // namespace db
