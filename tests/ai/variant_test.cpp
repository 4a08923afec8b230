/*
 * Tests variant_index, which uses a hash of a seed string to choose one of n variants. Each case
 * pins the 64-bit hash of the seed with a 0xff byte appended, plus the chosen index for n = 3, 4
 * and 5. A change to the hash or to how it is reduced shows up as a failure. With n = 1 the index
 * is 0 for every seed.
 */
#include "ai/variant.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VariantIndex, MatchesTheCheckVectors) {
  struct Case {
    std::string seed;
    uint64_t hash;
    std::size_t n3, n4, n5;
  };
  const Case cases[] = {
      {"", 0x30406ea523c53defULL, 1, 3, 4},
      {"a", 0x719b50b9a4f0e9f3ULL, 0, 3, 3},
      {"en-prefix-balance|en-style|hello|0", 0x8edb3637297a84d8ULL, 0, 0, 1},
      {"generic-en|what is this?|12", 0x22b5344a0d617cc8ULL, 1, 0, 0},
      {"anti-mono|halo \xc3\xb1|0|0", 0x8d6d8fc6941ca916ULL, 1, 2, 3},
      {"time-smalltalk-id|apa kabar|1", 0x227ca293edaae281ULL, 2, 1, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ai::siphash13_zero_key(c.seed + '\xff'), c.hash) << c.seed;
    EXPECT_EQ(ai::variant_index(c.seed, 3), c.n3) << c.seed;
    EXPECT_EQ(ai::variant_index(c.seed, 4), c.n4) << c.seed;
    EXPECT_EQ(ai::variant_index(c.seed, 5), c.n5) << c.seed;
    EXPECT_EQ(ai::variant_index(c.seed, 1), 0u);
  }
}

}  // namespace
