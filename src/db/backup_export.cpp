#include "db/backup_export.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "base/memory.hpp"
#include "db/backup_codec.hpp"
#include "db/columns.hpp"
#include "db/settings.hpp"
#include "models/limits.hpp"
#include "models/preferences.hpp"
#include "models/time.hpp"
#include "text/base64.hpp"

namespace db {

namespace {

// Every row of the table by id, as records.
template <class Record>
base::Result<std::vector<Record>> read_all_rows(Connection& conn, std::string_view table) {
  auto stmt = TRY(conn.prepare("SELECT " + column_list<Record>() + " FROM " + std::string(table) + " ORDER BY id ASC"));
  return read_rows<Record>(stmt);
}

constexpr models::Range kImportanceRange{0.0, 1.0};

// A non-finite number has no JSON form (it would be written as null, which the
// import refuses); take the value the restore would have stored for it.
double finite_or(double value, models::Range range, double fallback) {
  if (std::isnan(value)) return fallback;
  if (std::isinf(value)) return value > 0 ? range.high : range.low;
  return value;
}

bool all_finite(const BackupBlob& blob) {
  const auto& s = blob.settings;
  const auto& c = blob.config;
  if (!std::isfinite(s.scale) || !std::isfinite(s.opacity) || !std::isfinite(c.output_volume) ||
      !std::isfinite(c.speech_rate)) {
    return false;
  }
  return std::all_of(blob.memories.begin(), blob.memories.end(),
                     [](const BackupMemoryRow& m) { return std::isfinite(m.importance_score); });
}

void make_writable(BackupBlob& blob) {
  blob.settings.scale = finite_or(blob.settings.scale, models::kWindowScaleRange, 1.0);
  blob.settings.opacity = finite_or(blob.settings.opacity, models::kWindowOpacityRange, 1.0);
  blob.config.output_volume = finite_or(blob.config.output_volume, models::kVolumeRange, 1.0);
  blob.config.speech_rate = finite_or(blob.config.speech_rate, models::kSpeechRateRange, 1.0);
  for (auto& m : blob.memories) m.importance_score = finite_or(m.importance_score, kImportanceRange, 0.5);
}

size_t base64_size(size_t bytes) {
  return (bytes + 2) / 3 * 4;
}

// The bytes of a record's texts.
template <class Record>
size_t text_bytes(const Record& record) {
  size_t n = 0;
  models::visit_fields(record, [&n](std::string_view, const auto& member, models::FieldUse) {
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>) n += member.size();
  });
  return n;
}

// About the size of the blob's JSON, so the writer seldom grows its buffer
// (every growth copies all that was written so far).
size_t estimated_json_size(const BackupBlob& blob) {
  size_t n = 4096 + blob.profile.milestone_data.size() * 32;
  for (const auto& m : blob.messages) n += 72 + text_bytes(m);
  for (const auto& m : blob.memories) n += 96 + text_bytes(m);
  return n;
}

// The envelope's values as they are written: the Base64 ones encoded straight
// into the envelope's buffer, so the large cipher text is never copied.
struct Base64Of {
  std::string_view bytes;
};
struct EnvelopeParts {
  std::string_view format;
  Base64Of nonce_b64;
  std::string_view checksum_hex;
  Base64Of cipher_b64;
};

void append_value(std::string& out, std::string_view text) {
  out += text;
}
void append_value(std::string& out, Base64Of value) {
  text::base64_append(out, value.bytes);
}

// The envelope exactly as write_json(BackupEnvelope) has it: its values are
// the format tag, Base64 and hex digits, with nothing to escape.
void write_envelope(std::string& out, const EnvelopeParts& parts) {
  out += '{';
  bool first = true;
  visit_envelope_fields(parts, [&](std::string_view key, const auto& value) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += key;
    out += "\":\"";
    append_value(out, value);
    out += '"';
  });
  out += '}';
}

constexpr std::string_view kExportTooLarge = "backup is too large: the local data exceeds the 20 MiB backup limit";

}  // namespace

base::Result<BackupBlob> collect_backup_blob(Connection& conn, const models::Clock& clock,
                                             const BackupProfileSource& profile_source) {
  BackupBlob blob;
  blob.config = TRY(load_app_config(conn));
  blob.settings = TRY(load_settings(conn));
  blob.profile = TRY(profile_source(conn));
  blob.messages = TRY(read_all_rows<models::ChatMessage>(conn, "messages"));
  blob.memories = TRY(read_all_rows<BackupMemoryRow>(conn, "memories"));
  blob.created_at = models::now_iso(clock);
  return blob;
}

base::Result<std::string> encode_backup_text(const BackupBlob& source, const models::Clock& clock,
                                             BackupTextForm form) {
  std::string plain;
  base::reserve_large(plain, estimated_json_size(source));
  if (all_finite(source)) {
    write_json(plain, source);
  } else {
    BackupBlob fixed = source;
    make_writable(fixed);
    write_json(plain, fixed);
  }
  // Base64 grows the content by a third inside the envelope, so the envelope
  // bound is the one that binds; test both as the import does.
  if (plain.size() > kMaxBackupPayloadBytes) return std::unexpected(std::string(kExportTooLarge));

  const std::string nonce = derive_backup_nonce(take_backup_nonce_counter(), backup_nonce_time(clock.now()));
  const std::string checksum = sha256_hex(plain);
  xor_backup_keystream_in_place(plain, nonce);

  std::string envelope;
  base::reserve_large(envelope, 160 + base64_size(plain.size()));
  write_envelope(envelope, {kBackupFormat, {nonce}, checksum, {plain}});
  std::string().swap(plain);
  if (envelope.size() > kMaxBackupPayloadBytes) return std::unexpected(std::string(kExportTooLarge));

  const size_t text_size = kBackupPrefix.size() + base64_size(envelope.size());
  if (text_size > kMaxBackupTextBytes) return std::unexpected(std::string(kExportTooLarge));
  const bool quoted = form == BackupTextForm::json_string;
  std::string out;
  base::reserve_large(out, text_size + 2);
  if (quoted) out += '"';
  out += kBackupPrefix;
  text::base64_append(out, envelope);
  if (quoted) out += '"';
  return out;
}

base::Result<std::string> export_local_backup(Connection& conn, const models::Clock& clock,
                                              const BackupProfileSource& profile_source) {
  auto blob = TRY(collect_backup_blob(conn, clock, profile_source));
  return encode_backup_text(blob, clock);
}

}  // namespace db
