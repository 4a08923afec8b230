#pragma once

// Reading a backup text back and putting its content in place of the local
// state; and the reset, which empties that state.

#include <string_view>

#include "base/result.hpp"
#include "db/backup_forms.hpp"
#include "db/connection.hpp"
#include "models/clock.hpp"

namespace db {

// Checks the text step by step; each refusal has its own message
// ("backup file is empty", "backup file is too large", "backup file format is
// invalid", "backup payload is too large", "backup envelope is invalid",
// "backup version is not supported", "backup nonce is invalid", "backup nonce
// length is invalid", "backup payload is invalid", "backup checksum mismatch",
// "backup content cannot be read").
base::Result<BackupBlob> decode_backup_blob(std::string_view raw);

// decode_backup_blob, then the blob's own format tag ("backup format mismatch").
// Touches no store: run it before taking the database lock.
base::Result<BackupBlob> prepare_backup_import(std::string_view raw);

// Replaces preferences, window placement, profile, messages and memory facts
// with the blob's (through the restore's clamps and value sets) in one
// BEGIN IMMEDIATE transaction; on any failure the store is as before and no
// transaction stays open. The play-limit window is kept. Must not be called
// inside another transaction. The caller holds the database lock.
base::Status restore_backup(Connection& conn, const models::Clock& clock, const BackupBlob& blob);

// prepare_backup_import + restore_backup.
base::Status import_local_backup(Connection& conn, const models::Clock& clock, std::string_view raw);

// Empties messages, memories, the profile, the settings and the play-limit
// window in one transaction (rolled back on failure), then seeds a newborn
// companion with db::init_schema. The caller holds the database lock.
base::Status reset_local_account(Connection& conn, const models::Clock& clock);

}  // namespace db
