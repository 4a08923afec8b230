#pragma once

// The state the program's commands run on, as the shell tests set it up: a
// fresh in-memory store with the schema seeded at the clock's time, behind an
// AppState. Header only: it needs the shell, which only the shell tests link.

#include <gtest/gtest.h>

#include <memory>

#include "ai/ai_config.hpp"
#include "db/connection.hpp"
#include "db/schema.hpp"
#include "models/clock.hpp"
#include "shell/app_state.hpp"

namespace testing_support {

// Null (with the test failed) when the store cannot be opened or seeded.
inline std::shared_ptr<shell::AppState> make_command_state(const models::Clock& clock, ai::AiConfig config = {}) {
  auto conn = db::Connection::open_memory();
  if (!conn) {
    ADD_FAILURE() << "in-memory store: " << conn.error().text;
    return nullptr;
  }
  if (auto seeded = db::init_schema(*conn, clock); !seeded) {
    ADD_FAILURE() << "schema: " << seeded.error().text;
    return nullptr;
  }
  return std::make_shared<shell::AppState>(std::move(*conn), std::move(config), clock);
}

}  // namespace testing_support
