#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "companion/lines.hpp"

namespace companion {

// 64-bit FNV-1a of the UTF-8 bytes; the salt of every seeded line choice.
uint64_t fnv1a64(std::string_view text);

// Remaining-time wording: "sebentar" / "a moment" for 0, one minute up to 60 s,
// otherwise whole minutes rounded up. English only when language is exactly "en".
std::string format_eta(std::string_view language, uint32_t seconds);

// Picks one variant from the seed, avoiding texts among the six newest entries of
// `recent` (oldest first). Comparison ignores surrounding white space and case.
// An empty table yields an empty "calm" line.
LineVariant pick_non_repeating_variant(const std::vector<LineVariant>& variants,
                                       const std::vector<std::string>& recent, uint64_t seed);

}  // namespace companion
