#pragma once

// A stored profile on a temporary database and a clock that tests move by hand.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "db/profile.hpp"
#include "models/time.hpp"
#include "support/fake_clock.hpp"
#include "support/temp_db.hpp"

namespace life_testing {

using testing_support::FakeClock;

class ProfileFixture : public ::testing::Test {
 protected:
  // Born on 2026-03-10; tests start at noon of that day.
  FakeClock clock{FakeClock::utc("2026-03-10T12:00:00")};
  testing_support::TempDb db{clock};

  db::Connection& conn() { return db.conn(); }

  // The stored form of now + `seconds`.
  std::string at(int64_t seconds) const { return models::format_iso(clock.now() + std::chrono::seconds(seconds)); }
  void advance(int64_t seconds) { clock.advance(std::chrono::seconds(seconds)); }

  // Runs "UPDATE voxa_profile SET <assignments> WHERE id = 1".
  void set(std::string_view assignments) {
    auto ok = conn().exec("UPDATE voxa_profile SET " + std::string(assignments) + " WHERE id = 1");
    ASSERT_TRUE(ok) << ok.error();
  }
  // Puts every clock of the profile (seen, decay clocks, session) at now + offset.
  void set_all_clocks(int64_t offset) {
    const std::string t = at(offset);
    set("last_seen_at = '" + t + "', last_hunger_at = '" + t + "', last_energy_at = '" + t +
        "', last_level_decay_at = '" + t + "', active_session_started_at = '" + t + "'");
  }

  models::VoxaProfile stored() {
    auto p = db::load_profile(conn());
    EXPECT_TRUE(p) << p.error();
    return p.value_or(models::VoxaProfile{});
  }

  std::string column_text(std::string_view sql) {
    auto stmt = conn().prepare(sql);
    EXPECT_TRUE(stmt) << stmt.error();
    auto row = stmt->step();
    EXPECT_TRUE(row && *row);
    return stmt->text(0);
  }

  int64_t count_rows(std::string_view sql) {
    auto stmt = conn().prepare(sql);
    EXPECT_TRUE(stmt) << stmt.error();
    auto row = stmt->step();
    EXPECT_TRUE(row && *row);
    return stmt->int64(0);
  }
};

}  // namespace life_testing
