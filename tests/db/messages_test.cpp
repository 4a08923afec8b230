/*
 * Exercises the message log and the memory store through a temporary database and a fake clock.
 * Messages are appended and read back as the newest window, oldest first. Memories are inserted
 * raw, upserted by type with trimming, clamping and score growth, and ranked by score or by type
 * prefix. Each test builds its own TempDb from its clock, so ids start at 1 and timestamps come
 * only from the clock. Store errors surface as the failed result's text, which several tests
 * compare word for word.
 */
#include "db/messages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_clock.hpp"
#include "support/store_snapshot.hpp"
#include "support/temp_db.hpp"

namespace {

using testing_support::FakeClock;
using testing_support::memory_rows;
using testing_support::TempDb;

// Nothing is trimmed or normalised on write, and the returned row equals what a later read yields
// field by field, so callers can use it without reading back.
TEST(Messages, AppendStoresTextsAsGivenAndReturnsTheRow) {
  // The extra 250 ms shows that the stored timestamp carries a three-digit fraction of a second.
  FakeClock clock(FakeClock::utc("2026-01-02T03:04:05") + std::chrono::milliseconds(250));
  TempDb store(clock);
  auto m = db::append_message(store.conn(), clock, "user", "  halo\n", "thinking");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->id, 1);
  EXPECT_EQ(m->role, "user");
  EXPECT_EQ(m->content, "  halo\n");  // no trimming
  EXPECT_EQ(m->emotion, "thinking");
  EXPECT_EQ(m->created_at, "2026-01-02T03:04:05.250+00:00");
  auto back = db::recent_messages(store.conn(), 24);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ(back->front(), *m);
}

// The window is the newest rows by id, returned oldest first.
TEST(Messages, RecentAreTheNewestOldestFirst) {
  FakeClock clock;
  TempDb store(clock);
  for (int i = 1; i <= 5; ++i) ASSERT_TRUE(db::append_message(store.conn(), clock, "user", std::to_string(i), "idle"));
  auto five = db::recent_messages(store.conn(), 24);
  ASSERT_TRUE(five);
  ASSERT_EQ(five->size(), 5u);
  EXPECT_EQ(five->front().content, "1");
  EXPECT_EQ(five->back().content, "5");

  for (int i = 6; i <= 100; ++i) {
    ASSERT_TRUE(db::append_message(store.conn(), clock, "assistant", std::to_string(i), "happy"));
  }
  auto last = db::recent_messages(store.conn(), 24);
  ASSERT_TRUE(last);
  ASSERT_EQ(last->size(), 24u);
  // With 100 rows and a limit of 24, the window is ids 100 - 24 + 1 = 77 through 100, in rising
  // order.
  for (std::size_t i = 0; i < last->size(); ++i) EXPECT_EQ((*last)[i].id, static_cast<int64_t>(77 + i));

  // A limit of zero is not an error; it yields an empty list.
  auto none = db::recent_messages(store.conn(), 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// A blob written straight into content makes the whole read fail rather than skip the row. The
// message names the type and the column's index and name in the select, with content at index 2.
TEST(Messages, RowOfTheWrongTypeIsAnError) {
  FakeClock clock;
  TempDb store(clock);
  ASSERT_TRUE(
      store.conn().exec("INSERT INTO messages (role, content, emotion, created_at) VALUES "
                        "('user', X'00ff', 'idle', 't')"));
  auto read = db::recent_messages(store.conn(), 10);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "Invalid column type Blob at index: 2, name: content");
}

// The assistant's texts among the newest messages: what filtering the full
// read gives, in the same order, and the same error for a bad row in the window.
TEST(Messages, RecentAssistantTextsAreTheFullReadFiltered) {
  FakeClock clock;
  TempDb store(clock);
  // The reference result reads the same window in full and keeps exact role matches, so any
  // difference in window or order shows.
  auto filtered = [&](uint32_t limit) {
    std::vector<std::string> out;
    const auto all = db::recent_messages(store.conn(), limit).value();
    for (const auto& m : all) {
      if (m.role == "assistant") out.push_back(m.content);
    }
    return out;
  };
  // An empty store gives an empty list, not an error.
  EXPECT_EQ(db::recent_assistant_texts(store.conn(), 30).value(), std::vector<std::string>{});
  for (int i = 1; i <= 40; ++i) {
    const char* role = i % 3 == 0 ? "user" : (i % 7 == 0 ? "Assistant" : "assistant");
    ASSERT_TRUE(db::append_message(store.conn(), clock, role, "line " + std::to_string(i), "idle"));
  }
  for (const uint32_t limit : {0u, 1u, 2u, 30u, 100u}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(db::recent_assistant_texts(store.conn(), limit).value(), filtered(limit));
  }
  EXPECT_EQ(db::recent_assistant_texts(store.conn(), 30).value().back(), "line 40");

  // A user's row of the wrong type still fails the read, worded alike.
  ASSERT_TRUE(store.conn().exec("UPDATE messages SET emotion = X'00' WHERE id = 39"));
  // Row 39 is a user's (39 % 3 = 0), yet its blob emotion still fails the read, so every row in
  // the window is decoded, not only the assistant's.
  const auto bad = db::recent_assistant_texts(store.conn(), 30);
  ASSERT_FALSE(bad);
  // Both reads fail with the same text, so the filtered read reports errors exactly as the full
  // read does.
  EXPECT_EQ(bad.error().text, db::recent_messages(store.conn(), 30).error().text);
  EXPECT_EQ(bad.error(), "Invalid column type Blob at index: 3, name: emotion");
  // Outside the window it is not read.
  EXPECT_EQ(db::recent_assistant_texts(store.conn(), 1).value(), filtered(1));
}

// A raw insert keeps surrounding spaces and a score above 1; created and updated times are both
// the clock's current time.
TEST(Memories, InsertKeepsValuesAsGiven) {
  FakeClock clock;
  TempDb store(clock);
  ASSERT_TRUE(db::insert_memory(store.conn(), clock, " identity ", "Dewi", 1.4));
  const auto rows = memory_rows(store.conn());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].type, " identity ");
  EXPECT_EQ(rows[0].importance, 1.4);
  EXPECT_EQ(rows[0].created_at, "2026-01-01T00:00:00+00:00");
  EXPECT_EQ(rows[0].updated_at, rows[0].created_at);
}

// Upsert trims type and content and starts a new row at the base score. On each later call for the
// same type it replaces the content and adds the delta to the stored score: 0.68 + 0.06 = 0.74.
TEST(Memories, UpsertTrimsRaisesAndKeepsOneRow) {
  FakeClock clock;
  TempDb store(clock);
  auto& conn = store.conn();
  ASSERT_TRUE(db::upsert_memory_fact(conn, clock, "  habit_topic_work ", " x ", 0.68, 0.06));
  auto rows = memory_rows(conn);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].type, "habit_topic_work");
  EXPECT_EQ(rows[0].content, "x");
  EXPECT_DOUBLE_EQ(rows[0].importance, 0.68);

  // Advancing the clock shows that an update moves only updated_at.
  clock.advance(std::chrono::minutes(5));
  ASSERT_TRUE(db::upsert_memory_fact(conn, clock, "habit_topic_work", "y", 0.68, 0.06));
  rows = memory_rows(conn);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].content, "y");
  EXPECT_DOUBLE_EQ(rows[0].importance, 0.74);
  EXPECT_EQ(rows[0].created_at, "2026-01-01T00:00:00+00:00");
  EXPECT_EQ(rows[0].updated_at, "2026-01-01T00:05:00+00:00");

  // Ten more rises of 0.06 from 0.74 would pass 1, so the score stops at 1.0; a delta of -5 then
  // drops it to the floor of 0.05.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(db::upsert_memory_fact(conn, clock, "habit_topic_work", "z", 0.68, 0.06));
  EXPECT_EQ(memory_rows(conn)[0].importance, 1.0);
  ASSERT_TRUE(db::upsert_memory_fact(conn, clock, "habit_topic_work", "z", 0.68, -5));
  EXPECT_EQ(memory_rows(conn)[0].importance, 0.05);
}

// A type or content that is blank after trimming writes nothing yet still reports success. New
// facts have their base score clamped to 0.05..1.0, so 0.01 becomes 0.05 and 1.4 becomes 1.0.
TEST(Memories, UpsertBlankWritesNothingAndNewFactsAreClamped) {
  FakeClock clock;
  TempDb store(clock);
  auto& conn = store.conn();
  ASSERT_TRUE(db::upsert_memory_fact(conn, clock, "habit_style_slang", "   ", 0.62, 0.04));
  ASSERT_TRUE(db::upsert_memory_fact(conn, clock, " \t", "content", 0.62, 0.04));
  EXPECT_TRUE(memory_rows(conn).empty());
  ASSERT_TRUE(db::upsert_memory_fact(conn, clock, "low", "a", 0.01, 0));
  ASSERT_TRUE(db::upsert_memory_fact(conn, clock, "high", "b", 1.4, 0));
  const auto rows = memory_rows(conn);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].importance, 0.05);
  EXPECT_EQ(rows[1].importance, 1.0);
}

TEST(Memories, UpsertChangesOnlyTheNewestRowOfItsType) {
  FakeClock clock;
  TempDb store(clock);
  auto& conn = store.conn();
  ASSERT_TRUE(db::insert_memory(conn, clock, "habit_style_action", "old", 0.5));
  ASSERT_TRUE(db::insert_memory(conn, clock, "habit_style_action", "newer", 0.5));
  ASSERT_TRUE(db::upsert_memory_fact(conn, clock, "habit_style_action", "updated", 0.63, 0.04));
  const auto rows = memory_rows(conn);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].content, "old");
  EXPECT_EQ(rows[1].content, "updated");
  EXPECT_DOUBLE_EQ(rows[1].importance, 0.54);
}

// Upsert looks up the existing row first; when that lookup fails, the error is returned instead of
// a new row being added as if the type were unknown.
TEST(Memories, FailedLookupIsAnErrorNotASecondRow) {
  FakeClock clock;
  TempDb store(clock);
  auto& conn = store.conn();
  // A stored importance that is no number cannot be read back.
  ASSERT_TRUE(
      conn.exec("INSERT INTO memories (memory_type, content, importance_score, created_at, updated_at) "
                "VALUES ('habit_topic_game', 'g', 'high', 't', 't')"));
  auto result = db::upsert_memory_fact(conn, clock, "habit_topic_game", "g2", 0.68, 0.06);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Invalid column type Text at index: 1, name: importance_score");
  EXPECT_EQ(memory_rows(conn).size(), 1u);

  // Another connection holding the write lock makes the lookup itself fail.
  auto other = store.reopen();
  ASSERT_TRUE(other.exec("BEGIN EXCLUSIVE"));
  // A zero busy timeout makes the locked read fail at once instead of waiting.
  sqlite3_busy_timeout(conn.raw(), 0);
  result = db::upsert_memory_fact(conn, clock, "habit_topic_music", "m", 0.68, 0.06);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "database is locked");
  ASSERT_TRUE(other.exec("ROLLBACK"));
  // Only the hand-inserted row remains, so neither failing call wrote anything.
  EXPECT_EQ(memory_rows(conn).size(), 1u);
}

// Memories rank by score, highest first, and equal scores by recency, newest first; the limit cuts
// the list after ranking.
TEST(Memories, ImportantOrderByScoreThenRecency) {
  FakeClock clock;
  TempDb store(clock);
  auto& conn = store.conn();
  ASSERT_TRUE(db::insert_memory(conn, clock, "preference", "older 0.8", 0.8));
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(db::insert_memory(conn, clock, "identity", "top", 0.95));
  ASSERT_TRUE(db::insert_memory(conn, clock, "preference", "newer 0.8", 0.8));
  auto list = db::important_memories(conn, 12);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<std::string>{"top", "newer 0.8", "older 0.8"}));
  list = db::important_memories(conn, 1);
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, std::vector<std::string>{"top"});
}

// Keys are memory types matching the trimmed prefix, ranked by score. t0..t8 score 0.1..0.9, so
// the top 8 run from t8 down to t1 and t0 falls off; the 0.99 style row does not match.
TEST(Memories, TopTypeKeysByPrefix) {
  FakeClock clock;
  TempDb store(clock);
  auto& conn = store.conn();
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(db::insert_memory(conn, clock, "habit_topic_t" + std::to_string(i), "c", 0.1 * (i + 1)));
  }
  ASSERT_TRUE(db::insert_memory(conn, clock, "habit_style_slang", "s", 0.99));
  auto keys = db::top_memory_type_keys(conn, " habit_topic_ ", 8);
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 8u);
  EXPECT_EQ(keys->front(), "habit_topic_t8");
  EXPECT_EQ(keys->back(), "habit_topic_t1");
  for (const auto& k : *keys) EXPECT_NE(k, "habit_style_slang");

  // SQLite's default LIKE: ASCII case is ignored and '_' matches any character.
  ASSERT_TRUE(db::insert_memory(conn, clock, "HABIT_TOPIC_work", "w", 1.0));
  ASSERT_TRUE(db::insert_memory(conn, clock, "habitXtopicYgame", "g", 0.95));
  // With a limit of 2, the two new rows, scoring 1.0 and 0.95, outrank every t key, and both match
  // the pattern.
  keys = db::top_memory_type_keys(conn, "habit_topic_", 2);
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (std::vector<std::string>{"HABIT_TOPIC_work", "habitXtopicYgame"}));
}

}  // namespace
