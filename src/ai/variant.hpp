#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ai {

// SipHash-1-3 with the zero key over the bytes given.
uint64_t siphash13_zero_key(std::string_view bytes);

// The deterministic choice of one of n variants: SipHash-1-3 (zero key) over the
// seed's UTF-8 bytes followed by one 0xFF byte, modulo n. n of 0 or 1 gives 0.
std::size_t variant_index(std::string_view seed, std::size_t n);

}  // namespace ai
