#include "companion/pet_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using companion::format_eta;
using companion::LineVariant;
using companion::pick_non_repeating_variant;

TEST(FormatEta, WordsAndRounding) {
  struct Case {
    const char* lang;
    uint32_t seconds;
    const char* want;
  };
  const Case cases[] = {
      {"id", 0, "sebentar"},   {"id", 1, "1 menit"},     {"id", 60, "1 menit"},
      {"id", 61, "2 menit"},   {"id", 140, "3 menit"},   {"id", 3600, "60 menit"},
      {"en", 0, "a moment"},   {"en", 1, "1 minute"},    {"en", 120, "2 minutes"},
      {"en", 121, "3 minutes"}, {"EN", 0, "sebentar"},   {"", 90, "2 menit"},
      {"id", 4294967295u, "71582789 menit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_eta(c.lang, c.seconds), c.want) << c.lang << " " << c.seconds;
  }
}

TEST(Fnv1a, KnownValues) {
  EXPECT_EQ(companion::fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(companion::fnv1a64("reject_busy_id"), 0x0998ddc983d08296ULL);
}

std::vector<LineVariant> five() {
  return {{"Alpha", "calm"}, {"Beta", "happy"}, {"Gamma", "sad"}, {"Delta", "proud"},
          {"Epsilon", "curious"}};
}

TEST(PickNonRepeating, EmptyAndSingle) {
  EXPECT_EQ(pick_non_repeating_variant({}, {}, 42), (LineVariant{"", "calm"}));
  const std::vector<LineVariant> one{{"Only", "happy"}};
  EXPECT_EQ(pick_non_repeating_variant(one, {"Only"}, 42), one[0]);
}

TEST(PickNonRepeating, SeedPicksWhenNotRecent) {
  const auto v = five();
  for (uint64_t seed = 0; seed < 20; ++seed) {
    EXPECT_EQ(pick_non_repeating_variant(v, {}, seed), v[seed % 5]);
    EXPECT_EQ(pick_non_repeating_variant(v, {"something else"}, seed), v[seed % 5]);
  }
}

TEST(PickNonRepeating, AvoidsRecentTrimmedAndCaseless) {
  const auto v = five();
  // seed 2 -> i0 = 2 ("Gamma"), which was said recently in another case and spacing.
  const uint64_t seed = 2 + (5ULL << 11) * 0;  // (seed >> 11) == 0
  const std::vector<std::string> recent{"  gAMMA \n"};
  // Fresh list: 0,1,3,4 -> fresh[(seed >> 11) % 4] = fresh[0] = Alpha.
  EXPECT_EQ(pick_non_repeating_variant(v, recent, seed), v[0]);
  // (seed >> 11) % 4 == 3 -> Epsilon.
  const uint64_t seed3 = (3ULL << 11) | 2;  // i0 = (6146) % 5 = 1 -> Beta; not recent
  EXPECT_EQ(pick_non_repeating_variant(v, recent, seed3), v[seed3 % 5]);
  const uint64_t seed_g = (3ULL << 11) + 4;  // 6148 % 5 = 3 -> Delta
  const std::vector<std::string> recent_d{"delta"};
  // fresh = 0,1,2,4; (6148 >> 11) = 3 -> index 4 -> Epsilon.
  EXPECT_EQ(pick_non_repeating_variant(v, recent_d, seed_g), v[4]);
}

TEST(PickNonRepeating, OnlySixNewestCount) {
  const auto v = five();
  // Seventh-newest entry is "Alpha"; seed 0 picks Alpha regardless.
  const std::vector<std::string> recent{"Alpha", "x1", "x2", "x3", "x4", "x5", "x6"};
  EXPECT_EQ(pick_non_repeating_variant(v, recent, 0), v[0]);
  const std::vector<std::string> recent6{"Alpha", "x2", "x3", "x4", "x5", "x6"};
  EXPECT_NE(pick_non_repeating_variant(v, recent6, 0), v[0]);
}

TEST(PickNonRepeating, AllRecentNeverTheSeedIndex) {
  const auto v = five();
  const std::vector<std::string> recent{"alpha", "beta", "gamma", "delta", "epsilon"};
  for (uint64_t seed = 0; seed < 4000; seed += 7) {
    const auto got = pick_non_repeating_variant(v, recent, seed);
    EXPECT_NE(got, v[seed % 5]) << seed;
    const uint64_t want = (seed % 5 + 1 + ((seed >> 7) % 4)) % 5;
    EXPECT_EQ(got, v[want]) << seed;
  }
}

TEST(PickNonRepeating, SameInputsSameAnswer) {
  const auto v = five();
  const std::vector<std::string> recent{"Beta", "Gamma"};
  const uint64_t seed = 0xdeadbeefcafef00dULL;
  EXPECT_EQ(pick_non_repeating_variant(v, recent, seed), pick_non_repeating_variant(v, recent, seed));
}

}  // namespace
