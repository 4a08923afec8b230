#pragma once

// The backup text: the whole local state (preferences, window placement, the
// profile, every chat message and remembered fact) as one line,
// "TAVIZO_BACKUP::" + Base64 of a JSON envelope that carries the plain JSON
// content scrambled with a SHA-256 keystream and its checksum.
//
// The command layer uses it like this (the lock is the AppState database lock):
//   export:  under the lock  db::collect_backup_blob(conn, clock, refresh)
//            without it      db::encode_backup_text(blob, clock)
//   import:  without lock    db::prepare_backup_import(raw)
//            under the lock  db::restore_backup(conn, clock, blob)
//   reset:   under the lock  db::reset_local_account(conn, clock)
// export_local_backup / import_local_backup do both halves in one call.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "models/clock.hpp"
#include "models/json.hpp"
#include "models/profile.hpp"
#include "models/records.hpp"

namespace db {

inline constexpr std::string_view kBackupPrefix = "TAVIZO_BACKUP::";
inline constexpr std::string_view kBackupFormat = "tavizo-backup-v1";
// Bounds of what the import reads, and so of what the export may write.
inline constexpr std::size_t kMaxBackupTextBytes = 62'914'560;     // the whole text
inline constexpr std::size_t kMaxBackupPayloadBytes = 20'971'520;  // envelope, and plain content

// One row of `memories` without its row id (a restore assigns new ids).
struct BackupMemoryRow {
  std::string memory_type;
  std::string content;
  double importance_score = 0.5;
  std::string created_at;
  std::string updated_at;
  bool operator==(const BackupMemoryRow&) const = default;
};

// The plain content. Field order is the JSON key order.
struct BackupBlob {
  std::string format{kBackupFormat};
  std::string created_at;
  models::AppConfig config;
  models::WindowSettings settings;
  models::VoxaProfile profile;
  std::vector<models::ChatMessage> messages;  // by id ascending
  std::vector<BackupMemoryRow> memories;      // by id ascending
  bool operator==(const BackupBlob&) const = default;
};

// The outer record.
struct BackupEnvelope {
  std::string format{kBackupFormat};
  std::string nonce_b64;
  std::string checksum_hex;
  std::string cipher_b64;
  bool operator==(const BackupEnvelope&) const = default;
};

// ---- JSON forms (compact, keys in field order; every key required on reading) ----
void write_json(std::string& out, const BackupMemoryRow& row);
void write_json(std::string& out, const BackupBlob& blob);
void write_json(std::string& out, const BackupEnvelope& envelope);
base::Result<BackupMemoryRow> read_backup_memory_row(const models::json::Value& value);
base::Result<BackupBlob> read_backup_blob(const models::json::Value& value);
base::Result<BackupEnvelope> read_backup_envelope(const models::json::Value& value);

// ---- Export ----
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

// ---- Import ----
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

// ---- Reset ----
// Empties messages, memories, the profile, the settings and the play-limit
// window in one transaction (rolled back on failure), then seeds a newborn
// companion with db::init_schema. The caller holds the database lock.
base::Status reset_local_account(Connection& conn, const models::Clock& clock);

}  // namespace db
