#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "models/clock.hpp"
#include "models/records.hpp"

namespace db {

// ---- Chat messages ----
// Stores the texts as given, stamped now; returns the stored message.
base::Result<models::ChatMessage> append_message(Connection& conn, const models::Clock& clock, std::string_view role,
                                                 std::string_view content, std::string_view emotion);
// The `limit` newest messages, oldest first.
base::Result<std::vector<models::ChatMessage>> recent_messages(Connection& conn, uint32_t limit);
// Of the newest `limit` messages, the contents of the assistant's, oldest
// first. Each row is checked as recent_messages checks it, so a bad row fails
// with the same error; only the contents needed are copied.
base::Result<std::vector<std::string>> recent_assistant_texts(Connection& conn, uint32_t limit);

// Steps a statement that selects id, role, content, emotion, created_at and
// collects its rows in order.
base::Result<std::vector<models::ChatMessage>> read_messages(Statement& stmt);

// ---- Memories ----
// Inserts a fact as given (no trim, no clamp), stamped now.
base::Status insert_memory(Connection& conn, const models::Clock& clock, std::string_view memory_type,
                           std::string_view content, double importance);
// Trims type and content (either blank: nothing happens). The newest row of
// that type gets the content and importance + increase (within 0.05 .. 1.0);
// without such a row a new one is inserted with importance within 0.05 .. 1.0.
// A lookup that fails is an error; nothing is written then.
base::Status upsert_memory_fact(Connection& conn, const models::Clock& clock, std::string_view memory_type,
                                std::string_view content, double importance, double increase);
// Contents of the `limit` most important facts (then most recently updated).
base::Result<std::vector<std::string>> important_memories(Connection& conn, uint32_t limit);
// Types starting with the trimmed prefix (SQLite LIKE, not escaped), most important first.
base::Result<std::vector<std::string>> top_memory_type_keys(Connection& conn, std::string_view prefix, uint32_t limit);

}  // namespace db
