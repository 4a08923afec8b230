#pragma once

#include "models/profile.hpp"

namespace testing_support {

// A grown companion with every field given a value, for record writers,
// readers and the store to carry whole. The bookkeeping times hold short
// distinct texts ("a" to "e"), so a field read into another shows.
models::VoxaProfile sample_profile();

}  // namespace testing_support
