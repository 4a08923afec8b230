#include "db/backup_export.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/huge_pages.hpp"
#include "base/parallel.hpp"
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

// ---------------------------------------------------------------- messages from their rows

// A message's JSON as models::write_json(ChatMessage) writes it: what comes
// before each value ('{' or ',', the key as the writer writes it, ':') and
// whether the value is a number or a text. Its fields are the table's
// columns in the same order (column_list).
struct MessageForm {
  std::vector<std::string> before;
  std::vector<char> number;
};

const MessageForm& message_form() {
  static const MessageForm form = [] {
    MessageForm f;
    const models::ChatMessage m;
    models::visit_fields(m, [&f](std::string_view key, const auto& member, models::FieldUse) {
      using T = std::decay_t<decltype(member)>;
      static_assert(std::is_same_v<T, int64_t> || std::is_same_v<T, std::string>);
      std::string before(f.before.empty() ? "{" : ",");
      models::json::write_string(before, key);
      before += ':';
      f.before.push_back(std::move(before));
      f.number.push_back(std::is_same_v<T, int64_t> ? 1 : 0);
    });
    return f;
  }();
  return form;
}

// The rows of `rows` appended to `out` as items of the messages' list, each
// after a comma but the list's first (`first` says whether none came yet).
// Stops once `out` holds more than `limit` bytes: the content is then too
// large anyway. The columns are checked as read_rows checks them.
base::Status append_message_rows(Statement& rows, std::string& out, bool& first, size_t limit) {
  const MessageForm& form = message_form();
  const int columns = static_cast<int>(form.before.size());
  while (out.size() <= limit && TRY(rows.step())) {
    if (!first) out += ',';
    first = false;
    for (int col = 0; col < columns; ++col) {
      out += form.before[static_cast<size_t>(col)];
      if (form.number[static_cast<size_t>(col)]) {
        models::json::write_i64(out, TRY(column_i64(rows, col)));
      } else {
        models::json::write_string(out, TRY(column_text_view(rows, col)));
      }
    }
    out += '}';
  }
  return {};
}

const std::string& select_messages_sql() {
  static const std::string sql = "SELECT " + column_list<models::ChatMessage>() + " FROM messages ORDER BY id ASC";
  return sql;
}

const std::string& select_message_share_sql() {
  static const std::string sql =
      "SELECT " + column_list<models::ChatMessage>() + " FROM messages WHERE id BETWEEN ?1 AND ?2 ORDER BY id ASC";
  return sql;
}

// Room for a content at the bound: only what is written is ever touched.
constexpr size_t kContentRoom = kMaxBackupPayloadBytes + (64u << 10);

// A history shorter than this (by the span of its ids) is read on one connection.
constexpr uint64_t kMinShareIds = 16'384;

// The store's file, when other connections to it see what `conn` sees and
// will see nothing else while it reads: it holds the write lock on a
// write-ahead log.
std::optional<std::string> file_read_alike(Connection& conn) {
  if (sqlite3_txn_state(conn.raw(), "main") != SQLITE_TXN_WRITE) return std::nullopt;
  const char* file = sqlite3_db_filename(conn.raw(), "main");
  if (!file || !*file) return std::nullopt;
  auto mode = conn.prepare("PRAGMA journal_mode");
  if (!mode || !mode->step().value_or(false) || mode->text_view(0) != "wal") return std::nullopt;
  return std::string(file);
}

struct IdShare {
  int64_t low = 0, high = 0;  // both included
};

// The messages' ids in `count` ranges of about equal width, in order.
std::vector<IdShare> id_shares(int64_t low, int64_t high, size_t count) {
  const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
  std::vector<IdShare> shares;
  uint64_t from = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint64_t to = i + 1 == count ? span : span / count * (i + 1) - 1;
    shares.push_back({static_cast<int64_t>(static_cast<uint64_t>(low) + from),
                      static_cast<int64_t>(static_cast<uint64_t>(low) + to)});
    from = to + 1;
  }
  return shares;
}

// One share of the messages read on a connection of its own, as list items.
base::Status read_share_apart(const std::string& file, IdShare share, std::string& out, size_t limit) {
  auto conn = TRY(Connection::open(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX));
  // Nothing to wait for: busy means another road, the reading on the caller's connection.
  sqlite3_busy_timeout(conn.raw(), 0);
  auto rows = TRY(conn.prepare(select_message_share_sql()));
  TRY(rows.bind(1, share.low));
  TRY(rows.bind(2, share.high));
  base::reserve_large(out, kContentRoom);
  bool first = true;
  return append_message_rows(rows, out, first, limit);
}

// The shares of a long history read side by side, the first on `conn` straight
// into `out`; false when they cannot be (the caller then reads them all).
bool read_shares(Connection& conn, std::string& out, bool& first, size_t limit) {
  const auto file = file_read_alike(conn);
  if (!file) return false;
  auto bounds = conn.prepare("SELECT min(id), max(id) FROM messages");
  if (!bounds || !bounds->step().value_or(false) || bounds->column_type(0) != SQLITE_INTEGER) return false;
  const int64_t low = bounds->int64(0), high = bounds->int64(1);
  const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
  const size_t count = std::min<size_t>(base::parallel_share_count(~size_t{0}), span / kMinShareIds);
  if (count < 2) return false;
  const auto shares = id_shares(low, high, count);

  const size_t start = out.size();
  std::vector<std::string> parts(count);
  std::vector<char> ok(count, 0);
  // The last task runs on this thread: the first share, on this connection.
  base::parallel_tasks(count, [&](size_t task) {
    try {
      if (task + 1 == count) {
        auto rows = conn.prepare(select_message_share_sql());
        ok[0] = rows && rows->bind(1, shares[0].low) && rows->bind(2, shares[0].high) &&
                append_message_rows(*rows, out, first, limit);
      } else {
        ok[task + 1] = read_share_apart(*file, shares[task + 1], parts[task + 1], limit).has_value();
      }
    } catch (const std::bad_alloc&) {
      // the reading on this connection decides
    }
  });
  if (std::find(ok.begin(), ok.end(), 0) != ok.end()) {
    out.resize(start);
    first = true;
    return false;
  }
  for (size_t i = 1; i < count; ++i) {
    if (parts[i].empty()) continue;
    if (!first) out += ',';
    first = false;
    out += parts[i];
    std::string().swap(parts[i]);
  }
  return true;
}

// Every message by id as the items of the messages' list.
base::Status append_messages(Connection& conn, std::string& out, size_t limit) {
  bool first = true;
  if (read_shares(conn, out, first, limit)) return {};
  auto rows = TRY(conn.prepare(select_messages_sql()));
  return append_message_rows(rows, out, first, limit);
}

base::Result<BackupBlob> collect_head(Connection& conn, const models::Clock& clock,
                                      const BackupProfileSource& profile_source, bool messages) {
  BackupBlob blob;
  blob.config = TRY(load_app_config(conn));
  blob.settings = TRY(load_settings(conn));
  blob.profile = TRY(profile_source(conn));
  if (messages) blob.messages = TRY(read_all_rows<models::ChatMessage>(conn, "messages"));
  blob.memories = TRY(read_all_rows<BackupMemoryRow>(conn, "memories"));
  blob.created_at = models::now_iso(clock);
  return blob;
}

}  // namespace

base::Result<BackupBlob> collect_backup_blob(Connection& conn, const models::Clock& clock,
                                             const BackupProfileSource& profile_source) {
  return collect_head(conn, clock, profile_source, true);
}

base::Result<std::string> collect_backup_content(Connection& conn, const models::Clock& clock,
                                                 const BackupProfileSource& profile_source) {
  auto blob = TRY(collect_head(conn, clock, profile_source, false));
  if (!all_finite(blob)) make_writable(blob);
  std::string plain;
  base::reserve_large(plain, kContentRoom);
  TRY(write_json(plain, blob,
                 [&conn](std::string& out) { return append_messages(conn, out, kMaxBackupPayloadBytes); }));
  return plain;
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
  return encode_backup_content(std::move(plain), clock, form);
}

base::Result<std::string> encode_backup_content(std::string plain, const models::Clock& clock, BackupTextForm form) {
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
  auto plain = TRY(collect_backup_content(conn, clock, profile_source));
  return encode_backup_content(std::move(plain), clock);
}

}  // namespace db
