/*
 * Pins down the pet-action line helpers with fixed expectations: ETA wording per language, the
 * FNV-1a hash, the non-repeating variant picker, the candidate tables each outcome renders, and
 * how a seed chooses among them. Expected candidate lists are rebuilt independently by formatting
 * the shared template tables with the user's name and an optional ETA. They are then compared
 * element by element with what pet_action_candidates returns. pet_action_line is checked against
 * those lists to show that a seed, salted for some tables, indexes the candidates while the newest
 * recent texts are skipped.
 */
#include "companion/pet_lines.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_clock.hpp"

namespace {

using companion::format_eta;
using companion::LineVariant;
using companion::PetOutcome;
using companion::pick_non_repeating_variant;

// Seconds round up to whole minutes, so 61 gives 2 and 140 gives 3, while 0 gets a word instead of
// a number. Only lowercase "en" selects English; "EN" and an empty language fall back to
// Indonesian. English pluralises only above one minute. The last row shows that 4294967295 seconds
// still ceiling-divides to 71582789 without overflowing.
TEST(FormatEta, WordsAndRounding) {
  struct Case {
    const char* lang;
    uint32_t seconds;
    const char* want;
  };
  const Case cases[] = {
      {"id", 0, "sebentar"},
      {"id", 1, "1 menit"},
      {"id", 60, "1 menit"},
      {"id", 61, "2 menit"},
      {"id", 140, "3 menit"},
      {"id", 3600, "60 menit"},
      {"en", 0, "a moment"},
      {"en", 1, "1 minute"},
      {"en", 120, "2 minutes"},
      {"en", 121, "3 minutes"},
      {"EN", 0, "sebentar"},
      {"", 90, "2 menit"},
      {"id", 4294967295u, "71582789 menit"},
  };
  // Streaming the language and seconds identifies which row failed.
  for (const auto& c : cases) {
    EXPECT_EQ(format_eta(c.lang, c.seconds), c.want) << c.lang << " " << c.seconds;
  }
}

// The empty string must hash to the FNV-1a 64-bit offset basis. The second value reappears below
// as the salt XORed into seeds for the Indonesian busy table, so the salt is the hash of the
// outcome code joined to the language.
TEST(Fnv1a, KnownValues) {
  EXPECT_EQ(companion::fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(companion::fnv1a64("reject_busy_id"), 0x0998ddc983d08296ULL);
}

// With nothing recent in the way, seed % 5 lands on the variant at that index.
std::vector<LineVariant> five() {
  return {{"Alpha", "calm"}, {"Beta", "happy"}, {"Gamma", "sad"}, {"Delta", "proud"}, {"Epsilon", "curious"}};
}

// An empty variant list yields an empty text with the "calm" emotion rather than failing. A single
// variant is returned even when it is the recent one, because there is nothing else to choose.
TEST(PickNonRepeating, EmptyAndSingle) {
  EXPECT_EQ(pick_non_repeating_variant({}, {}, 42), (LineVariant{"", "calm"}));
  const std::vector<LineVariant> one{{"Only", "happy"}};
  EXPECT_EQ(pick_non_repeating_variant(one, {"Only"}, 42), one[0]);
}

// Recent entries that match no variant change nothing, and the picker is plain seed % size: seed 7
// gives index 2, Gamma.
TEST(PickNonRepeating, SeedPicksWhenNotRecent) {
  const auto v = five();
  for (uint64_t seed = 0; seed < 20; ++seed) {
    EXPECT_EQ(pick_non_repeating_variant(v, {}, seed), v[seed % 5]);
    EXPECT_EQ(pick_non_repeating_variant(v, {"something else"}, seed), v[seed % 5]);
  }
}

// Recent entries are trimmed and compared without case. The seed's own index is kept whenever its
// text is not recent; only a recent hit falls through to the fresh list.
TEST(PickNonRepeating, AvoidsRecentTrimmedAndCaseless) {
  const auto v = five();
  // Seed 2 points at "Gamma", said recently in another case and spacing; the fresh
  // list is Alpha, Beta, Delta, Epsilon and (seed >> 11) % 4 picks from it.
  const std::vector<std::string> recent{"  gAMMA \n"};
  EXPECT_EQ(pick_non_repeating_variant(v, recent, 2), v[0]);
  const uint64_t seed = (3ULL << 11) + 2;  // 6146 % 5 = 1: Beta, not recent, so kept
  EXPECT_EQ(pick_non_repeating_variant(v, recent, seed), v[1]);
  const uint64_t seed_delta = (3ULL << 11) + 4;  // 6148 % 5 = 3: Delta
  // Fresh list without Delta: Alpha, Beta, Gamma, Epsilon; index 3 -> Epsilon.
  EXPECT_EQ(pick_non_repeating_variant(v, {"delta"}, seed_delta), v[4]);
}

// Recent lists run oldest first. The six-entry list puts Alpha back inside the counted window, so
// seed 0 must move away from it.
TEST(PickNonRepeating, OnlySixNewestCount) {
  const auto v = five();
  // Seventh-newest entry is "Alpha"; seed 0 picks Alpha regardless.
  const std::vector<std::string> recent{"Alpha", "x1", "x2", "x3", "x4", "x5", "x6"};
  EXPECT_EQ(pick_non_repeating_variant(v, recent, 0), v[0]);
  const std::vector<std::string> recent6{"Alpha", "x2", "x3", "x4", "x5", "x6"};
  EXPECT_NE(pick_non_repeating_variant(v, recent6, 0), v[0]);
}

// When every variant is recent, the fallback never returns the seed's index; it steps 1 to 4
// places forward, chosen by (seed >> 7) % 4. For seed 7: 7 % 5 = 2 and (7 >> 7) % 4 = 0, so the
// index is (2 + 1 + 0) % 5 = 3, Delta.
TEST(PickNonRepeating, AllRecentNeverTheSeedIndex) {
  const auto v = five();
  const std::vector<std::string> recent{"alpha", "beta", "gamma", "delta", "epsilon"};
  // Stepping by 7 up to 4000 covers every value of both the seed % 5 term and the shifted term.
  for (uint64_t seed = 0; seed < 4000; seed += 7) {
    const auto got = pick_non_repeating_variant(v, recent, seed);
    EXPECT_NE(got, v[seed % 5]) << seed;
    const uint64_t want = (seed % 5 + 1 + ((seed >> 7) % 4)) % 5;
    EXPECT_EQ(got, v[want]) << seed;
  }
}

// Picking keeps no hidden state: the same variants, recent list and seed give the same line on
// repeated calls.
TEST(PickNonRepeating, SameInputsSameAnswer) {
  const auto v = five();
  const std::vector<std::string> recent{"Beta", "Gamma"};
  const uint64_t seed = 0xdeadbeefcafef00dULL;
  EXPECT_EQ(pick_non_repeating_variant(v, recent, seed), pick_non_repeating_variant(v, recent, seed));
}

#include "pet_lines_tables.inc"

// Only the language and user name are set. The default "Rina" is embedded in every expected text
// below, and nullopt exercises the fallback words.
models::AppConfig config(const char* language, std::optional<std::string> user = "Rina") {
  models::AppConfig c;
  c.language = language;
  c.user_name = std::move(user);
  return c;
}

// Defaults are 80 energy, 80 hunger and 40 bond; tests pass other values only where a table
// depends on them.
models::VoxaProfile profile(uint32_t energy = 80, uint32_t hunger = 80, uint32_t bond = 40) {
  models::VoxaProfile p;
  p.energy = energy;
  p.hunger = hunger;
  p.bond_level = bond;
  return p;
}

// Picks the English or Indonesian template, formats the user as the first argument and the ETA as
// the second when one is given, and keeps the row's emotion. fmt::runtime is needed because the
// templates are not compile-time format strings.
std::vector<LineVariant> render(const std::vector<Template>& table, bool en, const std::string& user,
                                const std::optional<std::string>& eta) {
  std::vector<LineVariant> out;
  for (const auto& t : table) {
    const char* tmpl = en ? t.en : t.id;
    out.push_back(
        {eta ? fmt::format(fmt::runtime(tmpl), user, *eta) : fmt::format(fmt::runtime(tmpl), user), t.emotion});
  }
  return out;
}

// Every outcome with a fixed table must render all its rows, in order, in both languages. 130
// seconds rounds up to 3 minutes. Passing "feed" for every outcome shows the action does not pick
// the table here, and the two need-based rejections take no ETA.
TEST(PetActionLines, EveryTableInBothLanguages) {
  struct Case {
    PetOutcome outcome;
    const std::vector<Template>* table;
    bool has_eta;
  };
  const Case cases[] = {
      {PetOutcome::started_feed, &kStartedFeed, true},
      {PetOutcome::started_rest, &kStartedRest, true},
      {PetOutcome::reject_busy, &kRejectBusy, true},
      {PetOutcome::reject_feed_cooldown, &kRejectFeedCooldown, true},
      {PetOutcome::reject_rest_cooldown, &kRejectRestCooldown, true},
      {PetOutcome::reject_not_hungry, &kRejectNotHungry, false},
      {PetOutcome::reject_too_energetic, &kRejectTooEnergetic, false},
  };
  for (const auto& c : cases) {
    for (const bool en : {false, true}) {
      SCOPED_TRACE(std::string(companion::outcome_code(c.outcome)) + (en ? " en" : " id"));
      const auto got = companion::pet_action_candidates(config(en ? "en" : "id"), profile(), "feed", c.outcome, 130);
      const std::optional<std::string> eta =
          c.has_eta ? std::optional<std::string>(en ? "3 minutes" : "3 menit") : std::nullopt;
      EXPECT_EQ(got, render(*c.table, en, "Rina", eta));
    }
  }
}

// The play-limit rejection appends need rows to its five base rows. Energy 25 adds rows 5 and 6
// while 26 does not; hunger 20 adds row 7 while 50 does not. 1800 seconds gives 30 minutes.
TEST(PetActionLines, PlayLimitTableGrowsWithNeeds) {
  struct Case {
    uint32_t energy, hunger;
    std::vector<size_t> rows;  // indices into the full table
  };
  const Case cases[] = {
      {50, 50, {0, 1, 2, 3, 4}},
      {25, 50, {0, 1, 2, 3, 4, 5, 6}},
      {26, 20, {0, 1, 2, 3, 4, 7}},
      {10, 10, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    for (const bool en : {false, true}) {
      SCOPED_TRACE(std::to_string(c.energy) + "/" + std::to_string(c.hunger) + (en ? " en" : " id"));
      std::vector<Template> table;
      // Building the expected table row by row from the full table fixes the order of the added
      // rows as well.
      for (size_t i : c.rows) table.push_back(kRejectPlayLimit[i]);
      const auto got = companion::pet_action_candidates(config(en ? "en" : "id"), profile(c.energy, c.hunger), "play",
                                                        PetOutcome::reject_play_limit, 1800);
      EXPECT_EQ(got, render(table, en, "Rina", std::string(en ? "30 minutes" : "30 menit")));
    }
  }
}

// Forced sleep answers with one sleepy line whatever the action: 200 seconds becomes 4 minutes,
// and 0 becomes the moment wording.
TEST(PetActionLines, SingleLines) {
  const auto sleep_id =
      companion::pet_action_candidates(config("id"), profile(), "play", PetOutcome::reject_forced_sleep, 200);
  ASSERT_EQ(sleep_id.size(), 1u);
  EXPECT_EQ(sleep_id[0], (LineVariant{"Aku belum bisa lakukan itu, Rina. Aku lagi fase istirahat paksa karena "
                                      "energiku habis. Aku bangun lagi sekitar 4 menit.",
                                      "sleepy"}));
  const auto sleep_en =
      companion::pet_action_candidates(config("en"), profile(), "feed", PetOutcome::reject_forced_sleep, 0);
  EXPECT_EQ(sleep_en.at(0).text,
            "I cannot do that yet, Rina. I am in forced rest mode because my energy hit zero. I will wake up in "
            "a moment.");

  // kClosing is indexed in the order play, feed, rest, matching this array; noop returns exactly
  // that one closing line.
  const char* actions[] = {"play", "feed", "rest"};
  for (size_t i = 0; i < 3; ++i) {
    for (const bool en : {false, true}) {
      SCOPED_TRACE(std::string(actions[i]) + (en ? " en" : " id"));
      const auto got =
          companion::pet_action_candidates(config(en ? "en" : "id"), profile(), actions[i], PetOutcome::noop, 9);
      EXPECT_EQ(got, render({kClosing[i]}, en, "Rina", std::nullopt));
      // Passing the only candidate as recent still returns it, so a one-line table never comes
      // back empty.
      EXPECT_EQ(companion::pet_action_line(config(en ? "en" : "id"), profile(), actions[i], PetOutcome::noop, 9,
                                           {got[0].text}, 12345),
                got[0]);
    }
  }
}

// play_ok builds 48 lines from 6 openers and 8 moves, using the closer at (i + j) % 6 and an
// emotion that cycles through five at (i + j) % 5. One bond report closes the list. For i = 1, j =
// 2 the line is candidate 10, with closer 3 and emotion "curious".
TEST(PetActionLines, PlayOkIsComposed) {
  const char* emotions[] = {"playful", "excited", "happy", "curious", "proud"};
  for (const bool en : {false, true}) {
    SCOPED_TRACE(en ? "en" : "id");
    const auto got =
        companion::pet_action_candidates(config(en ? "en" : "id"), profile(80, 80, 57), "play", PetOutcome::play_ok, 0);
    ASSERT_EQ(got.size(), 49u);
    for (size_t i = 0; i < 6; ++i) {
      for (size_t j = 0; j < 8; ++j) {
        // Each pair holds the Indonesian text first and the English text second.
        const auto pick = [&](const std::pair<const char*, const char*>& p) { return en ? p.second : p.first; };
        const std::string want =
            fmt::format("{}, Rina! {}. {}", pick(kOpeners[i]), pick(kMoves[j]), pick(kClosers[(i + j) % 6]));
        EXPECT_EQ(got[8 * i + j], (LineVariant{want, emotions[(i + j) % 5]})) << i << "," << j;
      }
    }
    EXPECT_EQ(got[48], (LineVariant{en ? "Play chain complete, Rina! Bond is now 57/100, and I am ready for "
                                         "another random stunt."
                                       : "Ronde main selesai, Rina! Ikatan kita sekarang 57/100 dan aku siap "
                                         "kasih atraksi random lagi.",
                                    "playful"}));
  }
  // A literal check of candidate 0 guards the tables themselves, which the loop above only
  // reproduces.
  EXPECT_EQ(companion::pet_action_candidates(config("id"), profile(), "play", PetOutcome::play_ok, 0)[0].text,
            "Ronde main kelar, Rina! Aku tadi combo spin-pop cepat. Mau aku ganti style lagi sekarang?");
}

// A missing or blank user name falls back to "teman" or "friend". Braces in a name are inserted
// literally rather than read as format fields. An unknown language such as "fr" uses Indonesian.
TEST(PetActionLines, UserWordDefaults) {
  struct Case {
    const char* language;
    std::optional<std::string> user;
    const char* want_start;
  };
  const Case cases[] = {
      {"id", std::nullopt, "Makasih udah perhatian, teman."},
      {"en", std::nullopt, "Thanks for caring, friend."},
      {"en", "   ", "Thanks for caring, friend."},
      {"id", "{} {0}", "Makasih udah perhatian, {} {0}."},
      {"fr", "Bo", "Makasih udah perhatian, Bo."},
  };
  for (const auto& c : cases) {
    const auto got = companion::pet_action_candidates(config(c.language, c.user), profile(), "feed",
                                                      PetOutcome::reject_not_hungry, 0);
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(got.at(0).text.rfind(c.want_start, 0), 0u) << got.at(0).text;
  }
}

// The started_feed and play_ok tables are indexed by the raw seed, while the busy tables use the
// seed XORed with the hash of the outcome code plus language, so each language gets its own salt.
// Seeds include ~0ULL to cover the full 64-bit range.
TEST(PetActionLines, SeedChoosesAndSaltsPerTable) {
  const auto cfg_id = config("id");
  const auto cfg_en = config("en");
  const auto p = profile();
  for (uint64_t seed : {0ULL, 1ULL, 77ULL, 0x123456789abcdefULL, ~0ULL}) {
    SCOPED_TRACE(seed);
    const auto feed = companion::pet_action_candidates(cfg_id, p, "feed", PetOutcome::started_feed, 60);
    EXPECT_EQ(companion::pet_action_line(cfg_id, p, "feed", PetOutcome::started_feed, 60, {}, seed), feed[seed % 6]);
    const auto play = companion::pet_action_candidates(cfg_id, p, "play", PetOutcome::play_ok, 0);
    EXPECT_EQ(companion::pet_action_line(cfg_id, p, "play", PetOutcome::play_ok, 0, {}, seed), play[seed % 49]);
    const auto busy_id = companion::pet_action_candidates(cfg_id, p, "feed", PetOutcome::reject_busy, 30);
    EXPECT_EQ(companion::pet_action_line(cfg_id, p, "feed", PetOutcome::reject_busy, 30, {}, seed),
              busy_id[(seed ^ 0x0998ddc983d08296ULL) % 5]);
    const auto busy_en = companion::pet_action_candidates(cfg_en, p, "feed", PetOutcome::reject_busy, 30);
    EXPECT_EQ(companion::pet_action_line(cfg_en, p, "feed", PetOutcome::reject_busy, 30, {}, seed),
              busy_en[(seed ^ companion::fnv1a64("reject_busy_en")) % 5]);
  }
}

TEST(PetActionLines, AvoidsTheNewestAssistantTexts) {
  const auto cfg = config("id");
  const auto p = profile();
  const auto table = companion::pet_action_candidates(cfg, p, "feed", PetOutcome::reject_feed_cooldown, 40);
  for (uint64_t seed = 0; seed < 50; ++seed) {
    // The expected first choice applies the same salt the selector uses before taking the index
    // modulo the five lines.
    const uint64_t salted = seed ^ companion::fnv1a64("reject_feed_cooldown_id");
    const auto first = table[salted % 5];
    // Said most recently (with other spacing and case): another line is chosen.
    std::string shouted = "  " + first.text + " ";
    for (auto& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_NE(companion::pet_action_line(cfg, p, "feed", PetOutcome::reject_feed_cooldown, 40, {"x", shouted}, seed),
              first);
    // Seventh newest does not count.
    EXPECT_EQ(companion::pet_action_line(cfg, p, "feed", PetOutcome::reject_feed_cooldown, 40,
                                         {first.text, "a", "b", "c", "d", "e", "f"}, seed),
              first);
    // Every line said recently: never the seed's own line.
    std::vector<std::string> all;
    for (const auto& v : table) all.push_back(v.text);
    EXPECT_NE(companion::pet_action_line(cfg, p, "feed", PetOutcome::reject_feed_cooldown, 40, all, seed), first);
  }
}

// The seed XORs the clock's nanoseconds since the epoch with the conversation count shifted by 17,
// days alive shifted by 9, bond shifted by 3, and the hashes of the action and outcome code. Here
// 3 << 17 = 393216, 5 << 9 = 2560 and 7 << 3 = 56. A time before the epoch contributes nothing,
// which is why the second expectation XORs the clock term back out.
TEST(PetActionSeed, MixesClockAndProfile) {
  models::VoxaProfile p;
  p.conversation_count = 3;
  p.days_alive = 5;
  p.bond_level = 7;
  const auto now = models::Instant(std::chrono::nanoseconds(1'500'000'000));
  const uint64_t want = 1'500'000'000ULL ^ (3ULL << 17) ^ (5ULL << 9) ^ (7ULL << 3) ^ companion::fnv1a64("feed") ^
                        companion::fnv1a64("started_feed");
  EXPECT_EQ(companion::pet_action_seed(now, p, "feed", PetOutcome::started_feed), want);
  const auto before_1970 = models::Instant(std::chrono::seconds(-10));
  EXPECT_EQ(companion::pet_action_seed(before_1970, p, "feed", PetOutcome::started_feed), want ^ 1'500'000'000ULL);
}

}  // namespace
