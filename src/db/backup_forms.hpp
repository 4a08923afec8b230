#pragma once

// The backup's records and their JSON forms: the plain content (BackupBlob)
// and the envelope that carries it scrambled. Each has one field list below,
// in its written key order; the writers, the readers and the fast paths of the
// export and the import all walk these lists.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "models/json.hpp"
#include "models/profile.hpp"
#include "models/record_fields.hpp"
#include "models/records.hpp"
#include "models/records_json.hpp"

namespace db {

inline constexpr std::string_view kBackupPrefix = "TAVIZO_BACKUP::";
inline constexpr std::string_view kBackupFormat = "tavizo-backup-v1";
// Bounds of what the import reads, and so of what the export may write.
inline constexpr std::size_t kMaxBackupTextBytes = 62'914'560;     // the whole text
inline constexpr std::size_t kMaxBackupPayloadBytes = 20'971'520;  // envelope, and plain content

// One remembered fact as a backup carries it (its field list is the model's).
using BackupMemoryRow = models::MemoryRow;

// The plain content.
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

template <models::RecordOf<BackupBlob> R, class F>
void visit_fields(R& b, F&& f) {
  constexpr auto req = models::FieldUse::required;
  f("format", b.format, req);
  f("created_at", b.created_at, req);
  f("config", b.config, req);
  f("settings", b.settings, req);
  f("profile", b.profile, req);
  // The two lists come last: the import reads them apart from the head.
  f("messages", b.messages, req);
  f("memories", b.memories, req);
}

// The outer record.
struct BackupEnvelope {
  std::string format{kBackupFormat};
  std::string nonce_b64;
  std::string checksum_hex;
  std::string cipher_b64;
  bool operator==(const BackupEnvelope&) const = default;
};

// The envelope's keys over any holder with its four members (the record, a
// view of a text being read, the parts of one being written).
template <class E, class F>
void visit_envelope_fields(E& e, F&& f) {
  f("format", e.format);
  f("nonce_b64", e.nonce_b64);
  f("checksum_hex", e.checksum_hex);
  f("cipher_b64", e.cipher_b64);
}

// ---- JSON forms (compact, keys in field order; every key required on reading) ----
using models::write_json;  // of a memory row
void write_json(std::string& out, const BackupBlob& blob);
// The same with the messages' items (each in its write_json form, separated
// by commas) written by `messages` in place of blob.messages; its error ends
// the writing.
base::Status write_json(std::string& out, const BackupBlob& blob,
                        const std::function<base::Status(std::string&)>& messages);
void write_json(std::string& out, const BackupEnvelope& envelope);
base::Result<BackupBlob> read_backup_blob(const models::json::Value& value);
base::Result<BackupEnvelope> read_backup_envelope(const models::json::Value& value);

}  // namespace db
