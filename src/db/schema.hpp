#pragma once

#include <string_view>

#include "db/connection.hpp"
#include "models/clock.hpp"

namespace db {

// Creates the five tables, adds the columns an older file lacks, seeds the
// settings and profile rows and repairs a legacy companion name and a
// first-day bond. Idempotent; the first failing statement's error is returned
// and what ran before it stays applied. Takes no lock.
base::Status init_schema(Connection& conn, const models::Clock& clock);

// Adds every preference column of the configuration's field list that the
// settings table lacks, with its type and default (part of init_schema).
base::Status add_preference_columns(Connection& conn);

// Adds `column` with `definition` to `table` unless the table already has a
// column of exactly that name. `table` is a trusted constant.
base::Status ensure_column(Connection& conn, std::string_view table, std::string_view column,
                           std::string_view definition);

}  // namespace db
