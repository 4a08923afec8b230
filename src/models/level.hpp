#pragma once

#include <cstdint>

namespace models {

// Experience needed to leave `level`: 120 + 28 x (level - 1), in unsigned
// 32-bit arithmetic that stops at 4'294'967'295 instead of wrapping.
// Level 0 counts as level 1.
uint32_t level_xp_required(uint32_t level);

}  // namespace models
