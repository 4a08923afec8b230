#include "models/level.hpp"

#include <limits>

namespace models {

uint32_t level_xp_required(uint32_t level) {
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  const uint64_t l = level == 0 ? 1 : level;
  // (l - 1) * 28 + 120 fits easily in 64 bits; the 32-bit result saturates.
  const uint64_t need = (l - 1) * 28 + 120;
  return static_cast<uint32_t>(need > kMax ? kMax : need);
}

}  // namespace models
