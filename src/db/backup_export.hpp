#pragma once

// Writing the backup text: the local state read under the database lock into
// the plain content (the blob's JSON, the messages written straight from
// their rows), then its text made without the lock.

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

// The plain content, the JSON of the blob collect_backup_blob would read, with
// the same errors (but the memory facts are read before the messages). Stops reading the messages once the content
// passes the import's bound. When the caller's transaction holds the write lock on a write-ahead log (BEGIN IMMEDIATE)
// and has not changed the messages, a long history is read in shares side by side on connections of their own to the
// same file: nothing can be committed meanwhile, so they see what this one
// sees. The caller holds the database lock.
base::Result<std::string> collect_backup_content(Connection& conn, const models::Clock& clock,
                                                 const BackupProfileSource& profile_source);

// The backup text of a blob (no lock needed). Takes the next export counter
// value for the nonce. Refuses a blob whose backup would exceed the import's
// byte bounds, so that every text it returns can be imported again.
// `json_string` gives the text as a JSON string (in quotes), the form a command
// answers with; it needs no escaping, the text being an ASCII prefix and Base64.
enum class BackupTextForm { text, json_string };
base::Result<std::string> encode_backup_text(const BackupBlob& blob, const models::Clock& clock,
                                             BackupTextForm form = BackupTextForm::text);
// The same from the plain content (collect_backup_content), which it takes.
base::Result<std::string> encode_backup_content(std::string plain, const models::Clock& clock,
                                                BackupTextForm form = BackupTextForm::text);

// collect_backup_content + encode_backup_content on one connection.
base::Result<std::string> export_local_backup(Connection& conn, const models::Clock& clock,
                                              const BackupProfileSource& profile_source);

}  // namespace db
