/*
 * Stores and reads chat messages and remembered facts. Messages are appended with the clock's
 * timestamp. They are read newest-first by a cached SELECT built from the ChatMessage field list
 * and then reversed into chronological order. Facts live in the memories table: insert_memory adds
 * a row, while upsert_memory_fact updates the newest row of the same type and raises its
 * importance, or inserts a row when none exists. Ranked lists of fact contents and type keys are
 * ordered by importance, then by recency.
 */
#include "db/messages.hpp"

#include <algorithm>
#include <cmath>

#include "db/columns.hpp"
#include "models/time.hpp"
#include "text/text.hpp"

namespace db {

namespace {

// A new fact, created and last updated `now`.
base::Status insert_memory_row(Connection& conn, std::string_view type, std::string_view content, double importance,
                               const std::string& now) {
  // The INSERT text is built once from MemoryRow's field list, and it doubles as the cache key.
  static const std::string kInsert = insert_statement<models::MemoryRow>("memories");
  auto stmt = TRY(conn.cached(kInsert));
  TRY(bind_fields(stmt, models::MemoryRow{std::string(type), std::string(content), importance, now, now}));
  return stmt.run();
}

// NaN and anything below 0.05 become 0.05, and anything above 1 becomes 1; for example 0.9 + 0.3 =
// 1.2 is stored as 1.0.
double clamp_importance(double v) {
  if (std::isnan(v)) return 0.05;
  return std::min(1.0, std::max(0.05, v));
}

// Collects column 0 of every row; a value that is not TEXT, NULL included, ends the read with an
// error.
base::Result<std::vector<std::string>> text_column_list(Statement& stmt) {
  std::vector<std::string> out;
  for (;;) {
    auto row = TRY(stmt.step());
    if (!row) return out;
    auto v = TRY(column_text(stmt, 0));
    out.push_back(std::move(v));
  }
}

}  // namespace

base::Result<models::ChatMessage> append_message(Connection& conn, const models::Clock& clock, std::string_view role,
                                                 std::string_view content, std::string_view emotion) {
  models::ChatMessage m;
  // The timestamp is taken before the insert, so the returned message carries exactly the stored
  // value.
  m.created_at = models::now_iso(clock);
  TRY(conn.execute_cached("INSERT INTO messages (role, content, emotion, created_at) VALUES (?1, ?2, ?3, ?4)", role,
                          content, emotion, m.created_at));
  // Read right after the insert on the same connection, so it is this message's row id.
  m.id = conn.last_insert_rowid();
  m.role = role;
  m.content = content;
  m.emotion = emotion;
  return m;
}

base::Result<std::vector<models::ChatMessage>> read_messages(Statement& stmt) {
  return read_rows<models::ChatMessage>(stmt);
}

namespace {

const std::string& recent_select() {
  static const std::string kSelect =
      "SELECT " + column_list<models::ChatMessage>() + " FROM messages ORDER BY id DESC LIMIT ?1";
  return kSelect;
}

}  // namespace

base::Result<std::vector<models::ChatMessage>> recent_messages(Connection& conn, uint32_t limit) {
  auto stmt = TRY(conn.cached(recent_select()));
  TRY(stmt.bind(1, limit));
  auto out = read_messages(stmt);
  // The newest-first rows are reversed to run oldest to newest: ids 9, 8, 7 come back as 7, 8, 9.
  if (out) std::reverse(out->begin(), out->end());
  return out;
}

base::Result<std::vector<std::string>> recent_assistant_texts(Connection& conn, uint32_t limit) {
  // Reuses the recent_messages statement, so the limit counts messages of every role, and fewer
  // than limit assistant texts come back when other roles are among the newest.
  auto stmt = TRY(conn.cached(recent_select()));
  TRY(stmt.bind(1, limit));
  std::vector<std::string> out;
  for (;;) {
    if (!TRY(stmt.step())) break;
    // The columns as the record reader takes them: the id, then four texts.
    if (auto id = column_i64(stmt, 0); !id) return std::unexpected(std::move(id.error()));
    // Every row is type-checked as the record reader would, so a malformed row fails the call even
    // though only role and content are used.
    for (int col = 1; col <= 4; ++col) {
      if (stmt.column_type(col) != SQLITE_TEXT) return std::unexpected(std::move(column_text(stmt, col).error()));
    }
    // The views are valid only until the next step, so the content is copied into the list here.
    if (stmt.text_view(1) == "assistant") out.emplace_back(stmt.text_view(2));
  }
  std::reverse(out.begin(), out.end());
  return out;
}

base::Status insert_memory(Connection& conn, const models::Clock& clock, std::string_view memory_type,
                           std::string_view content, double importance) {
  return insert_memory_row(conn, memory_type, content, importance, models::now_iso(clock));
}

base::Status upsert_memory_fact(Connection& conn, const models::Clock& clock, std::string_view memory_type,
                                std::string_view content, double importance, double increase) {
  const std::string now = models::now_iso(clock);
  // Type and content are trimmed before use, so a padded type matches the same row; a blank type
  // or fact returns success without writing.
  const std::string_view type = text::trim(memory_type);
  const std::string_view fact = text::trim(content);
  if (type.empty() || fact.empty()) return {};

  auto lookup =
      TRY(conn.cached("SELECT id, importance_score FROM memories WHERE memory_type = ?1 ORDER BY id DESC LIMIT 1"));
  TRY(lookup.bind(1, type));
  // A lookup that cannot finish must not turn into a second row of the same fact.
  if (TRY(lookup.step())) {
    const int64_t row_id = TRY(column_i64(lookup, 0));
    auto stored = TRY(column_f64(lookup, 1));
    // The stored score plus the increase, clamped: 0.5 + 0.2 gives 0.7, and 0.95 + 0.2 gives 1.0.
    const double raised = clamp_importance(stored + increase);
    // Replacing the statement releases the cached lookup, resetting it, before the UPDATE runs on
    // the same connection.
    lookup = Statement();  // finish the read before writing
    return conn.execute_cached("UPDATE memories SET content = ?1, importance_score = ?2, updated_at = ?3 WHERE id = ?4",
                               fact, raised, now, row_id);
  }
  lookup = Statement();
  // A new fact gets the given importance, clamped, and the increase plays no part.
  return insert_memory_row(conn, type, fact, clamp_importance(importance), now);
}

base::Result<std::vector<std::string>> important_memories(Connection& conn, uint32_t limit) {
  auto stmt = TRY(conn.cached("SELECT content FROM memories ORDER BY importance_score DESC, updated_at DESC LIMIT ?1"));
  TRY(stmt.bind(1, limit));
  return text_column_list(stmt);
}

base::Result<std::vector<std::string>> top_memory_type_keys(Connection& conn, std::string_view prefix, uint32_t limit) {
  // The trimmed prefix gets a trailing %, so LIKE matches every type that starts with it; a % or _
  // inside the prefix also acts as a wildcard.
  std::string pattern(text::trim(prefix));
  pattern += '%';
  auto stmt = TRY(conn.cached(
      "SELECT memory_type FROM memories WHERE memory_type LIKE ?1 ORDER BY importance_score DESC, updated_at DESC "
      "LIMIT ?2"));
  // Binds the pattern to ?1 and the limit to ?2.
  TRY(stmt.bind_all(pattern, limit));
  return text_column_list(stmt);
}

}  // namespace db
