#include "db/backup_restore.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "db/backup_codec.hpp"
#include "db/backup_content.hpp"
#include "db/columns.hpp"
#include "db/profile.hpp"
#include "db/schema.hpp"
#include "db/settings.hpp"
#include "models/limits.hpp"
#include "models/preferences.hpp"
#include "models/time.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace db {

namespace json = models::json;

namespace {

// The envelope's four texts, wherever they lie.
struct EnvelopeView {
  std::string_view format, nonce_b64, checksum_hex, cipher_b64;
};

// True when every byte is printable ASCII other than the backslash. One pass
// without branches, which the compiler turns into vector code: the cipher
// text is most of a backup, and a byte-by-byte scan of it took 20 ms.
bool printable_without_backslash(std::string_view s) {
  unsigned char outside = 0;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    outside |= static_cast<unsigned char>((c < 0x20) | (c >= 0x7F) | (c == '\\'));
  }
  return outside == 0;
}

// The envelope exactly as write_json(BackupEnvelope) writes it: its keys in
// order, each value printable ASCII with no quote or backslash, nothing around
// it. The JSON reader would read the same values out of it.
std::optional<EnvelopeView> canonical_envelope(std::string_view s) {
  EnvelopeView view;
  size_t pos = 0;
  bool ok = true;
  const auto expect = [&](std::string_view part) {
    if (s.substr(pos, part.size()) != part) return false;
    pos += part.size();
    return true;
  };
  visit_envelope_fields(view, [&](std::string_view key, std::string_view& value) {
    ok = ok && expect(pos == 0 ? "{" : ",") && expect("\"") && expect(key) && expect("\":\"");
    if (!ok) return;
    // The value ends at the first quote, and holds nothing else outside the set.
    const size_t end = s.find('"', pos);
    if (end == std::string_view::npos || !printable_without_backslash(s.substr(pos, end - pos))) {
      ok = false;
      return;
    }
    value = s.substr(pos, end - pos);
    pos = end + 1;
  });
  if (!ok || s.substr(pos) != "}") return std::nullopt;
  return view;
}

bool checksum_matches(std::string_view computed, std::string_view given) {
  if (computed.size() != given.size()) return false;
  for (size_t i = 0; i < computed.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(computed[i]) != lower(given[i])) return false;
  }
  return true;
}

// text::trim, without walking a long text when it ends in a visible ASCII
// character (an ASCII byte is always a whole character of its own).
std::string_view trim_text(std::string_view s) {
  s = text::trim_start(s);
  if (s.empty()) return s;
  const auto last = static_cast<unsigned char>(s.back());
  if (last < 0x80 && last != ' ' && (last < 0x09 || last > 0x0D)) return s;
  return text::trim_end(s);
}

std::string trimmed(std::string_view s) {
  return std::string(trim_text(s));
}

// "Blank": nothing left after trimming; take `fallback` then.
std::string or_if_blank(const std::string& value, const std::string& fallback) {
  return text::is_blank(value) ? fallback : value;
}

// One of `allowed` (trimmed, lower-cased), or `fallback`.
std::string one_of_or(std::string_view value, std::span<const std::string_view> allowed, std::string_view fallback) {
  const std::string v = text::trim_lower(value);
  for (auto a : allowed) {
    if (v == a) return v;
  }
  return std::string(fallback);
}

// models::normalize_message_emotion as a view of the id it gives: a text that
// already is an id (nearly every stored one) is its own normal form, found
// without the Unicode lower-casing.
std::string_view message_emotion(std::string_view value) {
  const auto& ids = models::kMessageEmotions;
  if (const auto id = std::find(ids.begin(), ids.end(), value); id != ids.end()) return *id;
  const std::string normal = models::normalize_message_emotion(value);
  const auto id = std::find(ids.begin(), ids.end(), normal);
  return id != ids.end() ? *id : std::string_view("idle");
}

// Message ids above this are not restored. The table hands out ids above the
// largest one it ever held, so an id at the top of the 64-bit range would
// leave no id for the next message (every later insert fails, and a reset
// does not clear it); and the page reads ids as JavaScript numbers, exact
// only up to 2^53. 2^52 leaves more ids after it than any history can use.
constexpr int64_t kMaxRestoredMessageId = int64_t{1} << 52;

// Messages go in kInsertBatch rows per statement: a history of 100,000 is a
// long run of inserts, and each run of a statement has its own cost (the id
// sequence of the table, for one, is updated once per statement).
constexpr size_t kInsertBatch = 64;

std::string insert_messages_sql(size_t rows) {
  static const std::string kHead = "INSERT INTO messages (" + column_list<models::ChatMessage>() + ") VALUES ";
  static const std::string kRow = [] {
    std::string row = "(";
    for (int i = 0, n = column_count<models::ChatMessage>(); i < n; ++i) row += i ? ",?" : "?";
    return row + ")";
  }();
  std::string sql = kHead;
  for (size_t i = 0; i < rows; ++i) {
    if (i) sql += ',';
    sql += kRow;
  }
  return sql;
}

// A kept message's columns, in field order: its texts trimmed, its emotion
// normalised. The texts are views of the blob's own or of the emotion table,
// bound where they lie: 400,000 copies fewer for a history of 100,000.
base::Status bind_restored(Statement& insert, int& index, const models::ChatMessage& m) {
  base::Status bound;
  models::visit_fields(m, [&](std::string_view, const auto& member, models::FieldUse) {
    if (!bound) return;
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>) {
      bound = insert.bind_in_place(++index, &member == &m.emotion ? message_emotion(member) : trim_text(member));
    } else {
      bound = insert.bind(++index, member);
    }
  });
  return bound;
}

base::Status run_insert(Statement& insert, std::span<const models::ChatMessage* const> rows) {
  int index = 0;
  for (const auto* m : rows) TRY(bind_restored(insert, index, *m));
  TRY(insert.run());
  return insert.reset();
}

// The messages a restore keeps, in the blob's order.
base::Status insert_messages(Connection& conn, const std::vector<models::ChatMessage>& messages) {
  std::optional<Statement> batch;
  std::array<const models::ChatMessage*, kInsertBatch> rows;
  size_t pending = 0;
  for (const auto& m : messages) {
    const auto role = trim_text(m.role);
    if (trim_text(m.content).empty() || (role != "user" && role != "assistant")) continue;
    if (m.id > kMaxRestoredMessageId) continue;
    rows[pending++] = &m;
    if (pending < kInsertBatch) continue;
    if (!batch) batch = TRY(conn.prepare(insert_messages_sql(kInsertBatch)));
    TRY(run_insert(*batch, rows));
    pending = 0;
  }
  if (pending > 0) {
    auto tail = TRY(conn.prepare(insert_messages_sql(pending)));
    TRY(run_insert(tail, std::span(rows).first(pending)));
  }
  return {};
}

constexpr models::Range kImportanceRange{0.0, 1.0};

// The facts a restore keeps: texts trimmed, importance clamped.
base::Status insert_memories(Connection& conn, const std::vector<BackupMemoryRow>& memories) {
  auto insert = TRY(conn.prepare(insert_statement<BackupMemoryRow>("memories")));
  for (const auto& m : memories) {
    if (trim_text(m.memory_type).empty() || trim_text(m.content).empty()) continue;
    int index = 0;
    base::Status bound;
    models::visit_fields(m, [&](std::string_view, const auto& member, models::FieldUse) {
      if (!bound) return;
      if constexpr (std::is_same_v<std::decay_t<decltype(member)>, std::string>) {
        bound = insert.bind_in_place(++index, trim_text(member));
      } else {
        bound = insert.bind(++index, kImportanceRange.clamp(member));
      }
    });
    TRY(bound);
    TRY(insert.run());
    TRY(insert.reset());
  }
  return {};
}

base::Status restore_rows(Connection& conn, const models::Clock& clock, const BackupBlob& blob) {
  // Settings row first, so that the UPDATE below has a row to change.
  if (auto s = conn.execute("INSERT OR IGNORE INTO settings (id, updated_at) VALUES (1, ?1)", models::now_iso(clock));
      !s) {
    return s;
  }

  const auto& p = blob.profile;
  const std::string now = models::now_iso(clock);
  const std::string created_at = or_if_blank(p.created_at, now);
  const std::string last_seen = or_if_blank(p.last_seen_at, now);
  const std::string last_nudge = or_if_blank(p.last_nudge_at, last_seen);
  const std::string last_hunger = or_if_blank(p.last_hunger_at, last_seen);
  const std::string last_energy = or_if_blank(p.last_energy_at, last_seen);
  const std::string session_start = or_if_blank(p.active_session_started_at, last_seen);
  const std::string level_decay = or_if_blank(p.last_level_decay_at, last_seen);

  // The blob's placement and preferences through the restore's clamps and
  // value sets, written over the settings row in the field lists' order.
  models::WindowSettings window = blob.settings;
  window.width = std::max(window.width, models::kMinWindowWidth);
  window.height = std::max(window.height, models::kMinWindowHeight);
  window.scale = models::kWindowScaleRange.clamp(window.scale);
  window.opacity = models::kWindowOpacityRange.clamp(window.opacity);
  window.updated_at = models::now_iso(clock);
  // The configuration through the backup's exact value sets (see clean_config).
  models::AppConfig config = blob.config;
  clean_config(config, ConfigReading::exact);
  static const std::string kUpdateSettings =
      "UPDATE settings SET " + assignment_list<models::WindowSettings>() + ", " +
      assignment_list<models::AppConfig>({}, column_count<models::WindowSettings>() + 1) + " WHERE id = 1";
  auto settings = TRY(conn.prepare(kUpdateSettings));
  const int window_bound = TRY(bind_fields(settings, window));
  TRY(bind_fields(settings, config, {}, window_bound + 1));
  TRY(settings.run());

  const std::string activity = one_of_or(p.activity_state, models::kActivityStates, "idle");
  const std::string activity_until = activity == "idle" ? std::string() : p.activity_until;
  std::string growth_stage = trimmed(p.growth_stage);
  if (growth_stage.empty()) growth_stage = "newborn";
  // The blob's profile through the restore's clamps and value sets; the fields
  // not named here are restored as they are.
  models::VoxaProfile restored = p;
  restored.created_at = created_at;
  restored.days_alive = std::max<uint32_t>(p.days_alive, 1);
  restored.bond_level = std::min<uint32_t>(p.bond_level, 100);
  restored.level = std::max<uint32_t>(p.level, 1);
  restored.level_xp = std::min<uint32_t>(p.level_xp, 2'000'000'000);
  restored.active_days = std::max<uint32_t>(p.active_days, 1);
  restored.last_seen_at = last_seen;
  restored.mood = normalize_profile_mood(p.mood).value_or("idle");
  restored.hunger = std::min<uint32_t>(p.hunger, 100);
  restored.energy = std::min<uint32_t>(p.energy, 100);
  restored.growth_stage = growth_stage;
  restored.last_nudge_at = last_nudge;
  restored.activity_state = activity;
  restored.activity_until = activity_until;
  restored.last_hunger_at = last_hunger;
  restored.last_energy_at = last_energy;
  restored.active_session_started_at = session_start;
  restored.last_level_decay_at = level_decay;
  // A missing profile row is inserted whole; an existing one is overwritten.
  static const std::string kInsertProfile = [] {
    std::string sql = "INSERT OR IGNORE INTO voxa_profile (id, " + column_list<models::VoxaProfile>() + ") VALUES (1";
    for (int i = 1, n = column_count<models::VoxaProfile>(); i <= n; ++i) sql += ", ?" + std::to_string(i);
    return sql + ")";
  }();
  auto insert = TRY(conn.prepare(kInsertProfile));
  TRY(bind_fields(insert, restored));
  TRY(insert.run());
  static const std::string kUpdateProfile =
      "UPDATE voxa_profile SET " + assignment_list<models::VoxaProfile>() + " WHERE id = 1";
  auto update = TRY(conn.prepare(kUpdateProfile));
  TRY(bind_fields(update, restored));
  TRY(update.run());

  if (auto s = conn.exec("DELETE FROM messages"); !s) return s;
  if (auto s = insert_messages(conn, blob.messages); !s) return s;
  if (auto s = conn.exec("DELETE FROM memories"); !s) return s;
  return insert_memories(conn, blob.memories);
}

// The restore rewrites the whole store in one transaction. With SQLite's
// usual page cache of 2 MiB it writes pages out to the log and reads them back
// again and again; for the restore's duration the cache may hold the whole
// store. That changes what is kept in memory, not what is written or synced.
class LargerPageCache {
 public:
  static constexpr int64_t kRestoreCacheKiB = 64 * 1024;

  explicit LargerPageCache(Connection& conn) : conn_(conn) {
    const auto size = current_size(conn);
    // A positive setting counts pages, a negative one KiB.
    if (!size || (*size < 0 && -*size >= kRestoreCacheKiB)) return;
    if (conn.exec("PRAGMA cache_size=-" + std::to_string(kRestoreCacheKiB))) previous_ = *size;
  }
  ~LargerPageCache() {
    if (previous_) (void)conn_.exec("PRAGMA cache_size=" + std::to_string(*previous_));
  }
  LargerPageCache(const LargerPageCache&) = delete;
  LargerPageCache& operator=(const LargerPageCache&) = delete;

 private:
  static std::optional<int64_t> current_size(Connection& conn) {
    auto stmt = conn.prepare("PRAGMA cache_size");
    if (!stmt || !stmt->step().value_or(false)) return std::nullopt;
    auto size = column_i64(*stmt, 0);
    return size ? std::optional(*size) : std::nullopt;
  }

  Connection& conn_;
  std::optional<int64_t> previous_;
};

}  // namespace

base::Result<BackupBlob> decode_backup_blob(std::string_view raw) {
  auto fail = [](const char* message) { return base::fail(base::ErrorKind::invalid, message); };

  std::string_view body = trim_text(raw);
  if (body.empty()) return fail("backup file is empty");
  if (body.size() > kMaxBackupTextBytes) return fail("backup file is too large");
  if (body.starts_with(kBackupPrefix)) body.remove_prefix(kBackupPrefix.size());

  auto envelope_bytes = text::base64_decode(body);
  if (!envelope_bytes) return fail("backup file format is invalid");
  if (envelope_bytes->size() > kMaxBackupPayloadBytes) return fail("backup payload is too large");

  // The envelope as the export writes it is read in place (its cipher text is
  // most of the backup); any other form goes through the JSON reader.
  BackupEnvelope parsed;
  EnvelopeView envelope;
  if (auto canonical = canonical_envelope(*envelope_bytes)) {
    envelope = *canonical;
  } else {
    auto envelope_doc = json::parse(*envelope_bytes);
    if (!envelope_doc) return fail("backup envelope is invalid");
    auto read = read_backup_envelope(*envelope_doc);
    if (!read) return fail("backup envelope is invalid");
    parsed = std::move(*read);
    envelope = {parsed.format, parsed.nonce_b64, parsed.checksum_hex, parsed.cipher_b64};
  }

  if (trim_text(envelope.format) != kBackupFormat) return fail("backup version is not supported");
  auto nonce = text::base64_decode(trim_text(envelope.nonce_b64));
  if (!nonce) return fail("backup nonce is invalid");
  if (nonce->size() != 16) return fail("backup nonce length is invalid");
  auto cipher = text::base64_decode(trim_text(envelope.cipher_b64));
  if (!cipher) return fail("backup payload is invalid");
  if (cipher->size() > kMaxBackupPayloadBytes) return fail("backup payload is too large");
  const std::string checksum(trim_text(envelope.checksum_hex));
  envelope = {};
  envelope_bytes.reset();
  parsed = BackupEnvelope{};

  // Descrambled where it lies: the cipher text's buffer becomes the plain content.
  std::string plain = std::move(*cipher);
  cipher.reset();
  xor_backup_keystream_in_place(plain, *nonce);
  // The checksum (one pass that cannot be split) is taken beside the reading
  // of the content; a mismatch still wins over whatever that reading found.
  std::string digest;
  std::exception_ptr digest_error;
  const auto take_digest = [&digest, &digest_error, &plain] {
    try {
      digest = sha256_hex(plain);
    } catch (...) {
      digest_error = std::current_exception();
    }
  };
  std::optional<std::jthread> digesting;  // joined however this ends
  try {
    digesting.emplace(take_digest);
  } catch (const std::system_error&) {
    take_digest();  // no thread to be had
  }
  auto blob = read_backup_content(plain);
  digesting.reset();
  if (digest_error) std::rethrow_exception(digest_error);
  if (!checksum_matches(digest, checksum)) return fail("backup checksum mismatch");
  if (!blob) return fail("backup content cannot be read");
  return blob;
}

base::Result<BackupBlob> prepare_backup_import(std::string_view raw) {
  auto blob = decode_backup_blob(raw);
  if (!blob) return blob;
  if (trim_text(blob->format) != kBackupFormat) return base::fail(base::ErrorKind::invalid, "backup format mismatch");
  return blob;
}

base::Status restore_backup(Connection& conn, const models::Clock& clock, const BackupBlob& blob) {
  // in_transaction rolls back after a failed statement and after a failed
  // COMMIT as well, so the connection is back in autocommit either way.
  LargerPageCache cache(conn);
  return in_transaction(conn, [&](Connection& c) { return restore_rows(c, clock, blob); });
}

base::Status import_local_backup(Connection& conn, const models::Clock& clock, std::string_view raw) {
  auto blob = TRY(prepare_backup_import(raw));
  return restore_backup(conn, clock, blob);
}

base::Status reset_local_account(Connection& conn, const models::Clock& clock) {
  auto cleared = conn.exec(
      "BEGIN IMMEDIATE TRANSACTION;"
      "DELETE FROM messages;"
      "DELETE FROM memories;"
      "DELETE FROM voxa_profile;"
      "DELETE FROM settings;"
      "DELETE FROM action_rate_limits;"
      "COMMIT;");
  if (!cleared) {
    // A statement of the batch (or its COMMIT) failed after BEGIN: nothing of
    // it may stay pending on the shared connection.
    rollback_if_open(conn);
    return cleared;
  }
  return init_schema(conn, clock);
}

}  // namespace db
