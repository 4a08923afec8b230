#pragma once

// The backup text: the whole local state (preferences, window placement, the
// profile, every chat message and remembered fact) as one line,
// "TAVIZO_BACKUP::" + Base64 of a JSON envelope that carries the plain JSON
// content scrambled with a SHA-256 keystream and its checksum.
//
// By concern: backup_forms (the records and their JSON), backup_codec (the
// bytes: hashes, keystream, nonce), backup_content (reading the plain
// content), backup_export and backup_restore.
//
// The command layer uses it like this (the lock is the AppState database lock):
//   export:  under the lock  db::collect_backup_content(conn, clock, refresh)
//            without it      db::encode_backup_content(plain, clock)
//   import:  without lock    db::prepare_backup_import(raw)
//            under the lock  db::restore_backup(conn, clock, blob)
//   reset:   under the lock  db::reset_local_account(conn, clock)
// export_local_backup / import_local_backup do both halves in one call.

#include "db/backup_export.hpp"   // IWYU pragma: export
#include "db/backup_forms.hpp"    // IWYU pragma: export
#include "db/backup_restore.hpp"  // IWYU pragma: export
