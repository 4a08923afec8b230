#pragma once

// Reading the backup's plain content (the JSON of a BackupBlob).
//
// The export writes one form of it: compact, keys in field order, every
// message and fact with all its keys. That form is read straight into the
// records (most of a backup is its chat history, and building a document of
// 100,000 messages first costs more than the rest of the import). Any other
// form — another version's, a hand-edited one, a broken one — goes through the
// general JSON reader, which decides every error; both ways give the same blob.

#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "db/backup_forms.hpp"

namespace db {

// The blob, when `plain` is in the export's own form and the general reader
// would read it without error; nullopt otherwise (the form is not the export's,
// or something in it is malformed).
std::optional<BackupBlob> read_canonical_backup_content(std::string_view plain);

// The general reader: models::json::parse, then read_backup_blob. Its error
// texts are the JSON reader's and the record readers'.
base::Result<BackupBlob> read_backup_content_generally(std::string_view plain);

// The canonical reader, else the general one.
base::Result<BackupBlob> read_backup_content(std::string_view plain);

}  // namespace db
