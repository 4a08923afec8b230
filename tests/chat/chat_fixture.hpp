/*
 * Builds the shared test harness: a fixed clock feeds a temporary database, RecordingStore wraps
 * that database's connection, and ChatServices gets both the store and the clock. Because members
 * start up in the order they are declared, each of these four can use the ones above it. SetUp
 * resets the profile's stats, and the helpers send a request and read back messages, the profile
 * and counts.
 */
#pragma once

// A chat pipeline over a temporary store, a clock that stands still, and a store
// port that records whether a step is running (so fakes can check that nothing
// waits while the lock is held).

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "chat/send_chat_message.hpp"
#include "db/messages.hpp"
#include "db/profile.hpp"
#include "models/time.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_db.hpp"

namespace chat_testing {

using testing_support::FakeClock;

class RecordingStore final : public chat::Store {
 public:
  explicit RecordingStore(db::Connection& conn) : conn_(conn) {}
  // Counts every call, including refused ones, so tests can check exactly how many steps a command
  // took.
  base::Status step(const std::function<base::Status(db::Connection&)>& work) override {
    ++steps;
    // A broken store fails without running the work, with the text that a failing command is
    // expected to return.
    if (broken) return base::fail("failed to lock local database");
    // The flag is set only while the work runs, so a fake that sees it true knows it was called
    // under the lock.
    in_step = true;
    auto r = work(conn_);
    in_step = false;
    return r;
  }
  bool in_step = false;
  bool broken = false;
  int steps = 0;

 private:
  db::Connection& conn_;
};

class ChatFixture : public ::testing::Test {
 protected:
  FakeClock clock{FakeClock::utc("2026-03-10T12:00:00")};
  testing_support::TempDb db{clock};
  RecordingStore store{db.conn()};
  chat::ChatServices services{store, clock};

  void SetUp() override {
    // Every decay clock at now, so refreshing leaves the stats as a test sets them.
    const std::string t = models::format_iso(clock.now());
    // Hunger and energy start at 80, and the gate tests lower them from there.
    sql("UPDATE voxa_profile SET last_seen_at = '" + t + "', last_hunger_at = '" + t + "', last_energy_at = '" + t +
        "', last_level_decay_at = '" + t + "', active_session_started_at = '" + t + "', hunger = 80, energy = 80");
  }

  void sql(const std::string& statement) {
    auto ok = db.conn().exec(statement);
    // A failed ASSERT here ends only this helper, not the test that called it.
    ASSERT_TRUE(ok) << ok.error() << " in " << statement;
  }
  void set_language(std::string_view language) {
    sql("UPDATE settings SET language = '" + std::string(language) + "' WHERE id = 1");
  }

  // Attachments and the language override default to absent, which is how a request without those
  // fields arrives.
  base::Result<models::ChatReplyPayload> send(std::string message,
                                              std::optional<std::vector<models::ChatAttachmentInput>> attachments = {},
                                              std::optional<std::string> language = std::nullopt) {
    return chat::send_chat_message(services,
                                   chat::ChatRequest{std::move(message), std::move(attachments), std::move(language)});
  }

  std::vector<models::ChatMessage> messages() {
    // 1000 is far more than any test writes, so every stored message is returned in order.
    auto m = db::recent_messages(db.conn(), 1000);
    EXPECT_TRUE(m) << m.error();
    return m.value_or(std::vector<models::ChatMessage>{});
  }
  models::VoxaProfile profile() {
    auto p = db::load_profile(db.conn());
    EXPECT_TRUE(p) << p.error();
    return p.value_or(models::VoxaProfile{});
  }
  // Returns the first column of the first row, which fits the COUNT(*) queries the tests pass.
  int64_t count(std::string_view query) {
    auto stmt = db.conn().prepare(query);
    EXPECT_TRUE(stmt) << stmt.error();
    auto row = stmt->step();
    EXPECT_TRUE(row && *row);
    return stmt->int64(0);
  }
};

// Every attachment gets the same id and a generic MIME type; only kind, name and size vary between
// cases.
inline models::ChatAttachmentInput attachment(std::string kind, std::string name, uint64_t size) {
  models::ChatAttachmentInput a;
  a.id = "a1";
  a.kind = std::move(kind);
  a.name = std::move(name);
  a.mime_type = "application/octet-stream";
  a.size_bytes = size;
  return a;
}

}  // namespace chat_testing
