#include "db/backup.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "db/backup_codec.hpp"
#include "db/backup_content.hpp"
#include "db/columns.hpp"
#include "db/messages.hpp"
#include "db/profile.hpp"
#include "db/schema.hpp"
#include "db/settings.hpp"
#include "models/limits.hpp"
#include "models/preferences.hpp"
#include "models/records_json.hpp"
#include "models/time.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace db {

namespace json = models::json;

namespace {

// ---------------------------------------------------------------- JSON forms

template <class T, class F>
base::Result<std::vector<T>> read_list(const json::Value& value, F&& read_one) {
  const auto* items = value.array();
  if (!items) return std::unexpected(json::invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(items->size());
  for (const auto& item : *items) {
    auto one = TRY(read_one(item));
    out.push_back(std::move(one));
  }
  return out;
}

// ------------------------------------------------------------------ export

base::Result<std::vector<models::ChatMessage>> read_all_messages(Connection& conn) {
  static const std::string kSelect = "SELECT " + column_list<models::ChatMessage>() + " FROM messages ORDER BY id ASC";
  auto stmt = TRY(conn.prepare(kSelect));
  return read_messages(stmt);
}

base::Result<std::vector<BackupMemoryRow>> read_all_memories(Connection& conn) {
  auto stmt = TRY(conn.prepare(
      "SELECT memory_type, content, importance_score, created_at, updated_at FROM memories ORDER BY id ASC"));
  std::vector<BackupMemoryRow> out;
  for (;;) {
    auto row = TRY(stmt.step());
    if (!row) break;
    BackupMemoryRow m;
    auto importance = TRY(column_f64(stmt, 2));
    m.importance_score = importance;
    std::pair<int, std::string*> texts[] = {
        {0, &m.memory_type}, {1, &m.content}, {3, &m.created_at}, {4, &m.updated_at}};
    for (auto [col, field] : texts) {
      auto t = TRY(column_text(stmt, col));
      *field = std::move(t);
    }
    out.push_back(std::move(m));
  }
  return out;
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

// Message ids above this are not restored. The table hands out ids above the
// largest one it ever held, so an id at the top of the 64-bit range would
// leave no id for the next message (every later insert fails, and a reset
// does not clear it); and the page reads ids as JavaScript numbers, exact
// only up to 2^53. 2^52 leaves more ids after it than any history can use.
constexpr int64_t kMaxRestoredMessageId = int64_t{1} << 52;

size_t base64_size(size_t bytes) {
  return (bytes + 2) / 3 * 4;
}

// About the size of the blob's JSON, so the writer seldom grows its buffer
// (every growth copies all that was written so far).
size_t estimated_json_size(const BackupBlob& blob) {
  size_t n = 4096 + blob.profile.milestone_data.size() * 32;
  for (const auto& m : blob.messages)
    n += 72 + m.role.size() + m.content.size() + m.emotion.size() + m.created_at.size();
  for (const auto& m : blob.memories)
    n += 96 + m.memory_type.size() + m.content.size() + m.created_at.size() + m.updated_at.size();
  return n;
}

// A text JSON writes as it is, between quotes: printable ASCII without a quote
// or a backslash. Most of a chat history is.
bool plain_json_text(std::string_view s) {
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

// models::write_json of a message, with the common texts copied whole instead
// of character by character.
void write_message(std::string& out, const models::ChatMessage& m) {
  if (!plain_json_text(m.role) || !plain_json_text(m.content) || !plain_json_text(m.emotion) ||
      !plain_json_text(m.created_at)) {
    models::write_json(out, m);
    return;
  }
  out += "{\"id\":";
  json::write_i64(out, m.id);
  out += ",\"role\":\"";
  out += m.role;
  out += "\",\"content\":\"";
  out += m.content;
  out += "\",\"emotion\":\"";
  out += m.emotion;
  out += "\",\"created_at\":\"";
  out += m.created_at;
  out += "\"}";
}

constexpr std::string_view kExportTooLarge = "backup is too large: the local data exceeds the 20 MiB backup limit";

// ------------------------------------------------------------------ import

// The envelope's four texts, wherever they lie.
struct EnvelopeView {
  std::string_view format, nonce_b64, checksum_hex, cipher_b64;
};

// The envelope exactly as write_json(BackupEnvelope) writes it: its four keys
// in order, each value printable ASCII with no quote or backslash, nothing
// around it. The JSON reader would read the same values out of it.
std::optional<EnvelopeView> canonical_envelope(std::string_view s) {
  static constexpr std::string_view kOpenings[] = {"{\"format\":\"", "\",\"nonce_b64\":\"",
                                                   "\",\"checksum_hex\":\"", "\",\"cipher_b64\":\""};
  EnvelopeView view;
  std::string_view* fields[] = {&view.format, &view.nonce_b64, &view.checksum_hex, &view.cipher_b64};
  size_t pos = 0;
  for (size_t i = 0; i < 4; ++i) {
    if (s.substr(pos, kOpenings[i].size()) != kOpenings[i]) return std::nullopt;
    pos += kOpenings[i].size();
    size_t end = pos;
    while (end < s.size() && s[end] >= 0x20 && s[end] < 0x7F && s[end] != '"' && s[end] != '\\') ++end;
    if (end >= s.size() || s[end] != '"') return std::nullopt;
    *fields[i] = s.substr(pos, end - pos);
    pos = end;  // at the closing quote, where the next opening begins
  }
  if (s.substr(pos) != "\"}") return std::nullopt;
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

// One of a value set whose first member is the default.
template <std::size_t N>
std::string one_of(std::string_view value, const std::array<std::string_view, N>& set) {
  return one_of_or(value, set, set.front());
}

std::optional<std::string> optional_sanitized(const std::optional<std::string>& value,
                                              std::optional<std::string> (*sanitize)(std::string_view)) {
  if (!value) return std::nullopt;
  return sanitize(*value);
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

// One restored message, its texts as they go into the row.
struct MessageRow {
  int64_t id;
  std::string_view role, content, emotion, created_at;
};

// Messages go in kInsertBatch rows per statement: a history of 100,000 is a
// long run of inserts, and each run of a statement has its own cost (the id
// sequence of the table, for one, is updated once per statement).
constexpr size_t kInsertBatch = 64;

std::string insert_messages_sql(size_t rows) {
  std::string sql = "INSERT INTO messages (id, role, content, emotion, created_at) VALUES ";
  for (size_t i = 0; i < rows; ++i) {
    if (i) sql += ',';
    sql += "(?,?,?,?,?)";
  }
  return sql;
}

base::Status run_insert(Statement& insert, std::span<const MessageRow> rows) {
  int index = 0;
  for (const auto& r : rows) {
    TRY(insert.bind(++index, r.id));
    for (std::string_view text : {r.role, r.content, r.emotion, r.created_at}) TRY(insert.bind(++index, text));
  }
  TRY(insert.run());
  return insert.reset();
}

// The messages a restore keeps, with their texts trimmed and their emotion
// normalised, in the blob's order.
base::Status insert_messages(Connection& conn, const std::vector<models::ChatMessage>& messages) {
  std::optional<Statement> batch;
  std::array<MessageRow, kInsertBatch> rows;
  size_t pending = 0;
  for (const auto& m : messages) {
    const auto role = trim_text(m.role);
    const auto content = trim_text(m.content);
    if (content.empty() || (role != "user" && role != "assistant")) continue;
    if (m.id > kMaxRestoredMessageId) continue;
    rows[pending++] = {m.id, role, content, message_emotion(m.emotion), trim_text(m.created_at)};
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
  const std::string milestones = text_list_json(p.milestone_data);
  const std::string last_nudge = or_if_blank(p.last_nudge_at, last_seen);
  const std::string last_hunger = or_if_blank(p.last_hunger_at, last_seen);
  const std::string last_energy = or_if_blank(p.last_energy_at, last_seen);
  const std::string session_start = or_if_blank(p.active_session_started_at, last_seen);
  const std::string level_decay = or_if_blank(p.last_level_decay_at, last_seen);

  if (auto s = conn.execute(
          "INSERT OR IGNORE INTO voxa_profile (id, created_at, last_seen_at, last_hunger_at, last_energy_at, "
          "milestone_data, last_nudge_at, active_session_started_at, last_level_decay_at, "
          "last_wellness_nudge_at) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
          created_at, last_seen, last_hunger, last_energy, milestones, last_nudge, session_start, level_decay,
          p.last_wellness_nudge_at);
      !s) {
    return s;
  }

  const auto& w = blob.settings;
  const auto& c = blob.config;
  std::string kesto_name(text::take_chars(trim_text(c.kesto_name), models::kNameChars));
  if (kesto_name.empty()) kesto_name = std::string(models::kDefaultKestoName);
  if (auto s = conn.execute(
          "UPDATE settings SET position_x = ?1, position_y = ?2, width = ?3, height = ?4, always_on_top = ?5, "
          "scale = ?6, opacity = ?7, language = ?8, user_name = ?9, user_about = ?10, kesto_name = ?11, "
          "muted = ?12, sound_effects_enabled = ?13, voice_profile = ?14, personality_style = ?15, "
          "communication_style = ?16, mic_input_device_id = ?17, speaker_output_device_id = ?18, "
          "output_volume = ?19, speech_rate = ?20, auto_start = ?21, onboarding_completed = ?22, "
          "updated_at = ?23 WHERE id = 1",
          w.position_x, w.position_y, std::max(w.width, models::kMinWindowWidth),
          std::max(w.height, models::kMinWindowHeight), w.always_on_top, models::kWindowScaleRange.clamp(w.scale),
          models::kWindowOpacityRange.clamp(w.opacity),
          std::string(c.language == "en" ? "en" : "id"), optional_sanitized(c.user_name, sanitize_name),
          optional_sanitized(c.user_about, sanitize_user_about), kesto_name, c.muted, c.sound_effects_enabled,
          one_of(c.voice_profile, models::kVoiceProfiles), one_of(c.personality_style, models::kPersonalityStyles),
          one_of(c.communication_style, models::kCommunicationStyles),
          optional_sanitized(c.mic_input_device_id, sanitize_audio_device_id),
          optional_sanitized(c.speaker_output_device_id, sanitize_audio_device_id),
          models::kVolumeRange.clamp(c.output_volume), models::kSpeechRateRange.clamp(c.speech_rate), c.auto_start,
          c.onboarding_completed, models::now_iso(clock));
      !s) {
    return s;
  }

  static constexpr std::array<std::string_view, 3> kBusyActivities = {"feeding", "resting", "forced_sleep"};
  const std::string activity = one_of_or(p.activity_state, kBusyActivities, "idle");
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
  static const std::string kUpdateProfile =
      "UPDATE voxa_profile SET " + assignment_list<models::VoxaProfile>() + " WHERE id = 1";
  auto update = TRY(conn.prepare(kUpdateProfile));
  TRY(bind_fields(update, restored));
  TRY(update.run());

  if (auto s = conn.exec("DELETE FROM messages"); !s) return s;
  if (auto s = insert_messages(conn, blob.messages); !s) return s;
  if (auto s = conn.exec("DELETE FROM memories"); !s) return s;
  auto insert = TRY(conn.prepare(
      "INSERT INTO memories (memory_type, content, importance_score, created_at, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5)"));
  for (const auto& m : blob.memories) {
    const auto type = trim_text(m.memory_type);
    const auto content = trim_text(m.content);
    if (type.empty() || content.empty()) continue;
    if (auto s = insert.bind_all(type, content, kImportanceRange.clamp(m.importance_score), trim_text(m.created_at),
                                  trim_text(m.updated_at));
        !s) {
      return s;
    }
    if (auto s = insert.run(); !s) return s;
    if (auto s = insert.reset(); !s) return s;
  }
  return {};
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

// ---------------------------------------------------------------- JSON forms

void write_json(std::string& out, const BackupMemoryRow& row) {
  json::ObjectWriter w(out);
  w.string("memory_type", row.memory_type)
      .string("content", row.content)
      .f64("importance_score", row.importance_score)
      .string("created_at", row.created_at)
      .string("updated_at", row.updated_at);
  w.close();
}

void write_json(std::string& out, const BackupBlob& blob) {
  json::ObjectWriter w(out);
  w.string("format", blob.format).string("created_at", blob.created_at);
  models::write_json(w.key("config"), blob.config);
  models::write_json(w.key("settings"), blob.settings);
  models::write_json(w.key("profile"), blob.profile);
  auto& messages = w.key("messages");
  messages += '[';
  for (size_t i = 0; i < blob.messages.size(); ++i) {
    if (i) messages += ',';
    write_message(messages, blob.messages[i]);
  }
  messages += ']';
  auto& memories = w.key("memories");
  memories += '[';
  for (size_t i = 0; i < blob.memories.size(); ++i) {
    if (i) memories += ',';
    write_json(memories, blob.memories[i]);
  }
  memories += ']';
  w.close();
}

void write_json(std::string& out, const BackupEnvelope& envelope) {
  json::ObjectWriter w(out);
  w.string("format", envelope.format)
      .string("nonce_b64", envelope.nonce_b64)
      .string("checksum_hex", envelope.checksum_hex)
      .string("cipher_b64", envelope.cipher_b64);
  w.close();
}

base::Result<BackupMemoryRow> read_backup_memory_row(const json::Value& value) {
  BackupMemoryRow row;
  const std::array<json::FieldReader, 5> fields = {{
      {"memory_type", true, json::into(row.memory_type, json::read_string)},
      {"content", true, json::into(row.content, json::read_string)},
      {"importance_score", true, json::into(row.importance_score, json::read_f64)},
      {"created_at", true, json::into(row.created_at, json::read_string)},
      {"updated_at", true, json::into(row.updated_at, json::read_string)},
  }};
  TRY(json::read_struct(value, "BackupMemoryRow", fields));
  return row;
}

base::Result<BackupBlob> read_backup_blob(const json::Value& value) {
  BackupBlob blob;
  auto messages = [&blob](const json::Value& v) -> base::Status {
    auto list = TRY(read_list<models::ChatMessage>(v, models::read_chat_message));
    blob.messages = std::move(list);
    return {};
  };
  auto memories = [&blob](const json::Value& v) -> base::Status {
    auto list = TRY(read_list<BackupMemoryRow>(v, read_backup_memory_row));
    blob.memories = std::move(list);
    return {};
  };
  const std::array<json::FieldReader, 7> fields = {{
      {"format", true, json::into(blob.format, json::read_string)},
      {"created_at", true, json::into(blob.created_at, json::read_string)},
      {"config", true, json::into(blob.config, models::read_app_config)},
      {"settings", true, json::into(blob.settings, models::read_window_settings)},
      {"profile", true, json::into(blob.profile, models::read_voxa_profile)},
      {"messages", true, messages},
      {"memories", true, memories},
  }};
  TRY(json::read_struct(value, "BackupBlob", fields));
  return blob;
}

base::Result<BackupEnvelope> read_backup_envelope(const json::Value& value) {
  BackupEnvelope envelope;
  const std::array<json::FieldReader, 4> fields = {{
      {"format", true, json::into(envelope.format, json::read_string)},
      {"nonce_b64", true, json::into(envelope.nonce_b64, json::read_string)},
      {"checksum_hex", true, json::into(envelope.checksum_hex, json::read_string)},
      {"cipher_b64", true, json::into(envelope.cipher_b64, json::read_string)},
  }};
  TRY(json::read_struct(value, "BackupEnvelope", fields));
  return envelope;
}

// ------------------------------------------------------------------ export

base::Result<BackupBlob> collect_backup_blob(Connection& conn, const models::Clock& clock,
                                       const BackupProfileSource& profile_source) {
  BackupBlob blob;
  blob.config = TRY(load_app_config(conn));
  blob.settings = TRY(load_settings(conn));
  blob.profile = TRY(profile_source(conn));
  blob.messages = TRY(read_all_messages(conn));
  blob.memories = TRY(read_all_memories(conn));
  blob.created_at = models::now_iso(clock);
  return blob;
}

base::Result<std::string> encode_backup_text(const BackupBlob& source, const models::Clock& clock,
                                             BackupTextForm form) {
  std::string plain;
  plain.reserve(estimated_json_size(source));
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

  // The envelope exactly as write_json(BackupEnvelope) has it: its values are
  // the format tag, Base64 and hex digits, with nothing to escape. Written in
  // one buffer, so the large cipher text is never copied.
  std::string envelope;
  envelope.reserve(160 + base64_size(plain.size()));
  envelope += "{\"format\":\"";
  envelope += kBackupFormat;
  envelope += "\",\"nonce_b64\":\"";
  text::base64_append(envelope, nonce);
  envelope += "\",\"checksum_hex\":\"";
  envelope += checksum;
  envelope += "\",\"cipher_b64\":\"";
  text::base64_append(envelope, plain);
  envelope += "\"}";
  std::string().swap(plain);
  if (envelope.size() > kMaxBackupPayloadBytes) return std::unexpected(std::string(kExportTooLarge));

  const size_t text_size = kBackupPrefix.size() + base64_size(envelope.size());
  if (text_size > kMaxBackupTextBytes) return std::unexpected(std::string(kExportTooLarge));
  const bool quoted = form == BackupTextForm::json_string;
  std::string out;
  out.reserve(text_size + 2);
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

// ------------------------------------------------------------------ import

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
  if (!checksum_matches(sha256_hex(plain), checksum)) {
    return fail("backup checksum mismatch");
  }

  auto blob = read_backup_content(plain);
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

// ------------------------------------------------------------------- reset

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
