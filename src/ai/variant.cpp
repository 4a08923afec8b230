/*
 * Computes SipHash-1-3 over a byte string and uses it to pick one of n variants deterministically,
 * so the same seed always yields the same choice. Each message word goes through compress, then a
 * length-tagged final word and three finishing rounds follow.
 */
#include "ai/variant.hpp"

#include <string>

namespace ai {

namespace {

constexpr uint64_t rotl(uint64_t x, int b) {
  return (x << b) | (x >> (64 - b));
}

struct SipState {
  uint64_t v0 = 0x736f6d6570736575ULL;
  uint64_t v1 = 0x646f72616e646f6dULL;
  uint64_t v2 = 0x6c7967656e657261ULL;
  uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void compress(uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

uint64_t load_le(const unsigned char* p, std::size_t n) {
  uint64_t m = 0;
  for (std::size_t i = 0; i < n; ++i) m |= static_cast<uint64_t>(p[i]) << (8 * i);
  return m;
}

}  // namespace

uint64_t siphash13_zero_key(std::string_view bytes) {
  // With the zero key, k0 = k1 = 0, so the initial state is the constants themselves.
  SipState s;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t len = bytes.size();
  const std::size_t whole = len - len % 8;
  for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(p + i, 8));
  // Example: 11 bytes give one full word, then a last word holding the 3 tail bytes in its low
  // bytes and 11 in its top byte.
  const uint64_t last = (static_cast<uint64_t>(len & 0xff) << 56) | load_le(p + whole, len - whole);
  s.compress(last);
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::size_t variant_index(std::string_view seed, std::size_t n) {
  if (n <= 1) return 0;
  std::string bytes(seed);
  // The trailing 0xFF byte is part of the hashed input; without it every chosen index would
  // change.
  bytes.push_back(static_cast<char>(0xFF));
  return static_cast<std::size_t>(siphash13_zero_key(bytes) % n);
}

}  // namespace ai
