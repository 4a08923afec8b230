/*
 * Checks the proactive-line helpers: text tables against golden rows, the signature that folds
 * text for comparison, the fresh-candidate picker, topic scoring from user texts and habit keys,
 * pool building by hour and conversation count, and final selection from a fake clock. Expected
 * pools are rebuilt from the golden rows with matching formatting and joined in the order the
 * builder is expected to use. select_proactive_line is checked three ways: by sorting its result
 * into need groups, by recomputing its seed from clock and profile fields, and by filling the
 * recent list so that only chosen candidates stay fresh. Hour-dependent tests hold a
 * ScopedTimeZone for their whole body, because the rules follow local wall-clock time.
 */
#include "companion/proactive_lines.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_clock.hpp"

namespace {

using companion::pick_fresh_proactive_candidate;
using companion::ProactiveCandidate;
using testing_support::FakeClock;
using testing_support::ScopedTimeZone;

// One golden table row: an emotion plus English and Indonesian templates, each taking the user
// name as its first argument.
struct GoldenRow {
  const char* emotion;
  const char* en;
  const char* id;
};
// Topic rows live in one flat list tagged by key and are filtered by key where a single topic is
// needed.
struct GoldenTopicRow {
  const char* key;
  const char* emotion;
  const char* en;
  const char* id;
};

#include "proactive_lines_golden.inc"

// Onboarding is marked complete. The personality style is passed through unchanged, since the pool
// builder compares it exactly.
models::AppConfig config(const char* language, std::optional<std::string> user = "Rina", std::string name = "Kiko",
                         std::string style = "balance") {
  models::AppConfig c;
  c.language = language;
  c.user_name = std::move(user);
  c.kesto_name = std::move(name);
  c.personality_style = std::move(style);
  c.onboarding_completed = true;
  return c;
}

// Sets the three profile fields that the proactive rules and seed read in these tests.
models::VoxaProfile profile(uint32_t hunger, uint32_t energy, uint32_t count) {
  models::VoxaProfile p;
  p.hunger = hunger;
  p.energy = energy;
  p.conversation_count = count;
  return p;
}

// The row's emotion fills both emotion fields, which the selection test relies on when it checks
// emotion against mood.
std::vector<ProactiveCandidate> render(const std::vector<GoldenRow>& rows, bool english,
                                       const std::string& user = "Rina") {
  std::vector<ProactiveCandidate> out;
  for (const auto& r : rows) {
    out.push_back({fmt::format(fmt::runtime(english ? r.en : r.id), user), r.emotion, r.emotion});
  }
  return out;
}

// Keeps the golden topic rows whose key matches, in file order.
std::vector<ProactiveCandidate> render_topic(const char* key, bool english) {
  std::vector<ProactiveCandidate> out;
  for (const auto& r : golden_topics) {
    if (std::string_view(r.key) != key) continue;
    out.push_back({fmt::format(fmt::runtime(english ? r.en : r.id), "Rina"), r.emotion, r.emotion});
  }
  return out;
}

// The story prompt is the only template with two arguments: the user name, then the companion
// name.
std::vector<ProactiveCandidate> render_story(bool english) {
  const auto& r = golden_story_prompt.front();
  return {{fmt::format(fmt::runtime(english ? r.en : r.id), "Rina", "Kiko"), r.emotion, r.emotion}};
}

// Joins candidate groups in argument order with a fold expression, so expected pools read in the
// order groups should be appended.
template <class... Groups>
std::vector<ProactiveCandidate> concat(const Groups&... groups) {
  std::vector<ProactiveCandidate> out;
  (out.insert(out.end(), groups.begin(), groups.end()), ...);
  return out;
}

// Asserting the size first stops the loop from indexing past the shorter list.
void expect_table(const std::vector<text::EmotionLine>& table, const std::vector<GoldenRow>& golden, const char* name) {
  ASSERT_EQ(table.size(), golden.size()) << name;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].emotion, golden[i].emotion) << name << " " << i;
    EXPECT_EQ(table[i].text.en, golden[i].en) << name << " " << i;
    EXPECT_EQ(table[i].text.id, golden[i].id) << name << " " << i;
  }
}

// 2026-01-01 at the given UTC hour and minute.
models::Instant at_utc(int hour, int minute = 0) {
  // The constant is midnight UTC of that day in Unix seconds; hour and minute are added as
  // seconds.
  return FakeClock::from_unix(1'767'225'600LL + hour * 3600LL + minute * 60LL);
}

// Each table is compared row by row with its golden copy, and the single story prompt is wrapped
// in a one-element vector. Both sides concatenate the topics in the order fun, work, coding,
// emotion, planning, so a row moved between topics is caught.
TEST(ProactiveLineTables, EveryTableAsWritten) {
  namespace t = companion::proactive_tables;
  expect_table(t::very_hungry, golden_very_hungry, "very_hungry");
  expect_table(t::hungry, golden_hungry, "hungry");
  expect_table(t::exhausted, golden_exhausted, "exhausted");
  expect_table(t::tired, golden_tired, "tired");
  expect_table(t::everyday, golden_everyday, "everyday");
  expect_table(t::song_and_dance, golden_song_and_dance, "song_and_dance");
  expect_table(t::confession, golden_confession, "confession");
  expect_table({t::story_prompt}, golden_story_prompt, "story_prompt");
  expect_table(t::focus_check_in, golden_focus_check_in, "focus_check_in");
  expect_table(t::personality_heart, golden_personality_heart, "heart");
  expect_table(t::personality_work, golden_personality_work, "work");
  expect_table(t::personality_balance, golden_personality_balance, "balance");

  std::vector<GoldenRow> topics;
  std::vector<text::EmotionLine> ours;
  for (const char* key : {"fun", "work", "coding", "emotion", "planning"}) {
    for (const auto& r : golden_topics) {
      if (std::string_view(r.key) == key) topics.push_back({r.emotion, r.en, r.id});
    }
  }
  for (const auto* table : {&t::topic_fun, &t::topic_work, &t::topic_coding, &t::topic_emotion, &t::topic_planning}) {
    ours.insert(ours.end(), table->begin(), table->end());
  }
  expect_table(ours, topics, "topics");
}

// The signature lowercases, including non-ASCII letters. It turns punctuation, slashes, dashes and
// non-breaking spaces into separators, collapses whitespace runs and trims the ends. Digits and ½
// survive, and an invalid UTF-8 byte is dropped.
TEST(ProactiveSignature, FoldsCasePunctuationAndSpacing) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"Play break, friend? We can do one tiny fun challenge.", "play break friend we can do one tiny fun challenge"},
      {"  Hello\t\tWORLD\n ", "hello world"},
      {"", ""},
      {"?!...", ""},
      {"coding/debug + notes", "coding debug notes"},
      {"ÉCOLE\u2014Ünïcode\u00a0 42½", "école ünïcode 42½"},
      {"Bond: 100/100.", "bond 100 100"},
      {"bad \xff byte", "bad byte"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(companion::normalize_proactive_signature(c.in), c.want) << c.in;
  }
}

std::vector<ProactiveCandidate> letters() {
  return {{"Alpha", "calm", "calm"}, {"Beta", "happy", "happy"}, {"Gamma", "sad", "sad"}, {"Delta", "proud", "proud"}};
}

// An empty candidate list gives no value, whatever the recent lines or seed.
TEST(PickFreshProactiveCandidate, EmptyGivesNone) {
  EXPECT_FALSE(pick_fresh_proactive_candidate({}, {"Alpha"}, 3).has_value());
}

// The start index is the Euclidean remainder of the seed by the count; the picker then walks
// forward, wrapping, to the first candidate whose signature is not recent. Seed -6: -6 mod 4 = 2,
// Gamma. Seed 3 with delta, alpha and beta recent starts at Delta, skips three, and lands on
// Gamma.
TEST(PickFreshProactiveCandidate, SeedWrapsPastRecentLines) {
  const auto c = letters();
  struct Case {
    int64_t seed;
    std::vector<std::string> recent;
    const char* want;
  };
  const std::vector<Case> cases = {
      {0, {}, "Alpha"},
      {6, {}, "Gamma"},
      {-1, {}, "Delta"},  // Euclidean remainder of a negative seed
      {-6, {}, "Gamma"},
      {2, {"gamma!!"}, "Delta"},
      {3, {"  DELTA. "}, "Alpha"},  // wraps at the end
      {3, {"delta", "alpha", "beta"}, "Gamma"},
      {1, {"alpha", "beta", "gamma", "delta"}, "Beta"},  // all said: the seeded one
  };
  for (const auto& k : cases) {
    const auto got = pick_fresh_proactive_candidate(c, k.recent, k.seed);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->content, k.want) << "seed " << k.seed;
  }
}

TEST(PickFreshProactiveCandidate, DuplicatesDroppedBeforeSeed) {
  // "beta!" duplicates "Beta" by signature: three unique candidates, seed 2 -> "Gamma".
  const std::vector<ProactiveCandidate> c = {
      {"Alpha", "calm", "calm"}, {"Beta", "happy", "happy"}, {"beta!", "sad", "sad"}, {"Gamma", "proud", "proud"}};
  // Seed 4 wraps over the three unique candidates to index 1. That candidate keeps the emotion
  // "happy", so the first copy of a duplicate is the one that survives.
  EXPECT_EQ(pick_fresh_proactive_candidate(c, {}, 2)->content, "Gamma");
  EXPECT_EQ(pick_fresh_proactive_candidate(c, {}, 1)->content, "Beta");
  EXPECT_EQ(pick_fresh_proactive_candidate(c, {}, 4)->emotion, "happy");
}

using Scores = std::vector<std::pair<std::string, int32_t>>;

// Each matching text adds its position weight to every topic it mentions, and the scores come back
// highest first, with ties in alphabetical order here. "belajar" at 36 and 39 adds 1 twice, so
// learning ties with emotion's single weight-2 hit at position 35.
TEST(ProactiveTopicScores, WeightsAndOrder) {
  std::vector<std::string> user_texts(40, "nothing here");
  user_texts[0] = "debug this work task";  // coding + work, weight 10
  EXPECT_EQ(companion::score_proactive_topics({user_texts[0]}, {}), (Scores{{"coding", 10}, {"work", 10}}));

  // Weights by position: 0-3 -> 10, 4-7 -> 9, ..., 32-35 -> 2, 36+ -> 1.
  std::vector<std::string> spread(40, "x");
  spread[3] = "fun";
  spread[4] = "jadwal";
  spread[35] = "curhat";
  spread[36] = "belajar";
  spread[39] = "belajar";
  EXPECT_EQ(companion::score_proactive_topics(spread, {}),
            (Scores{{"fun", 10}, {"planning", 9}, {"emotion", 2}, {"learning", 2}}));
}

// The prefix must be lowercase, an empty topic is skipped and a padded topic is trimmed, so " fun
// " at position 3 adds 5. Skipped keys still use up their positions, which is why work at position
// 1 adds 7.
TEST(ProactiveTopicScores, HabitKeys) {
  // Position 0 adds 8, position 1 adds 7, ..., position 7 and later add 1.
  EXPECT_EQ(companion::score_proactive_topics({"game time"}, {"habit_topic_planning"}),
            (Scores{{"fun", 10}, {"planning", 8}}));
  EXPECT_EQ(companion::score_proactive_topics(
                {}, {"habit_topic_", "habit_topic_work", "HABIT_TOPIC_coding", "habit_topic_ fun "}),
            (Scores{{"work", 7}, {"fun", 5}}));
  std::vector<std::string> keys(9, "habit_topic_work");
  EXPECT_EQ(companion::score_proactive_topics({}, keys), (Scores{{"work", 8 + 7 + 6 + 5 + 4 + 3 + 2 + 1 + 1}}));
}

// Lines for the two top-scoring topics come first, so fun at 3 is left out. After them come
// everyday, songs, confession, the story prompt, focus check-in, and personality last. Count 3
// drops story and focus, hour 11 drops songs and confession, and hour 15 drops the story.
TEST(ProactivePool, CompositionByHourAndCount) {
  for (bool en : {true, false}) {
    const auto cfg = config(en ? "en" : "id");
    const auto everyday = render(golden_everyday, en);
    const auto songs = render(golden_song_and_dance, en);
    const auto confession = render(golden_confession, en);
    const auto focus = render(golden_focus_check_in, en);
    const auto balance = render(golden_personality_balance, en);
    const Scores topics = {{"coding", 10}, {"work", 10}, {"fun", 3}};
    const auto topic_lines = concat(render_topic("coding", en), render_topic("work", en));

    EXPECT_EQ(companion::build_proactive_pool(cfg, profile(80, 80, 4), 0, topics),
              concat(topic_lines, everyday, songs, confession, render_story(en), focus, balance));
    EXPECT_EQ(companion::build_proactive_pool(cfg, profile(80, 80, 3), 0, topics),
              concat(topic_lines, everyday, songs, confession, balance));
    EXPECT_EQ(companion::build_proactive_pool(cfg, profile(80, 80, 10), 11, {}),
              concat(everyday, render_story(en), focus, balance));
    EXPECT_EQ(companion::build_proactive_pool(cfg, profile(80, 80, 10), 15, {}),
              concat(everyday, songs, confession, focus, balance));
    EXPECT_EQ(companion::build_proactive_pool(cfg, profile(80, 80, 0), 7, {}), concat(everyday, balance));
  }
}

// The work and heart styles select their own personality tables, and the topic places keep score
// order.
TEST(ProactivePool, TopicPlacesAndPersonality) {
  const bool en = true;
  const auto everyday = render(golden_everyday, en);
  // "learning" takes one of the two places without adding lines; "emotion" is third.
  EXPECT_EQ(companion::build_proactive_pool(config("en", "Rina", "Kiko", "work"), profile(80, 80, 0), 7,
                                            {{"learning", 12}, {"work", 11}, {"emotion", 9}}),
            concat(render_topic("work", en), everyday, render(golden_personality_work, en)));
  EXPECT_EQ(
      companion::build_proactive_pool(config("en", "Rina", "Kiko", "heart"), profile(80, 80, 0), 7,
                                      {{"fun", 10}, {"planning", 8}}),
      concat(render_topic("fun", en), render_topic("planning", en), everyday, render(golden_personality_heart, en)));
  // Exact comparison: "Heart" is not "heart".
  EXPECT_EQ(companion::build_proactive_pool(config("en", "Rina", "Kiko", "Heart"), profile(80, 80, 0), 7, {}),
            concat(everyday, render(golden_personality_balance, en)));
}

// Only lowercase "en" gives English. A blank companion name falls back to "Tavizo", and a padded
// one is trimmed.
TEST(ProactiveLineVoice, NamesAndLanguage) {
  const auto en = companion::line_voice(config("en", std::nullopt, "  "));
  EXPECT_TRUE(en.english);
  EXPECT_EQ(en.user, "friend");
  EXPECT_EQ(en.companion, "Tavizo");
  const auto id = companion::line_voice(config("EN", std::nullopt, "  Momo "));
  EXPECT_FALSE(id.english);
  EXPECT_EQ(id.user, "teman");
  EXPECT_EQ(id.companion, "Momo");
  // The story prompt carries both names.
  const auto pool = companion::build_proactive_pool(config("id", std::nullopt, "Momo"), profile(80, 80, 4), 0, {});
  EXPECT_NE(std::find_if(pool.begin(), pool.end(),
                         [](const ProactiveCandidate& c) {
                           return c.content ==
                                  "teman, boleh Momo cerita singkat tentang perasaanku hari ini? "
                                  "Kalau iya, jawab \"boleh\" ya.";
                         }),
            pool.end());
}

// Need groups a selected line can come from; pool means none of the four need tables matched.
enum class Group { very_hungry, hungry, exhausted, tired, pool };

// Classifies a selected line by exact equality with the rendered golden rows, checking the need
// tables in a fixed order.
Group group_of(const ProactiveCandidate& c, bool en) {
  auto in = [&](const std::vector<GoldenRow>& rows) {
    for (const auto& r : render(rows, en)) {
      if (r == c) return true;
    }
    return false;
  };
  if (in(golden_very_hungry)) return Group::very_hungry;
  if (in(golden_hungry)) return Group::hungry;
  if (in(golden_exhausted)) return Group::exhausted;
  if (in(golden_tired)) return Group::tired;
  return Group::pool;
}

// Hunger 12 wins at every hour, even over zero energy. Otherwise, even local hours put hunger
// first: 25 counts as hungry at 22 but not at 23. Energy 12 is exhausted at either parity, while
// energy 24 is tired only on odd hours. Every case also checks that emotion equals mood.
TEST(SelectProactiveLine, NeedRulesByLocalHour) {
  ScopedTimeZone tz("UTC");
  struct Case {
    uint32_t hunger, energy;
    int hour;
    Group want;
  };
  const Case cases[] = {
      {12, 5, 3, Group::very_hungry}, {12, 80, 4, Group::very_hungry}, {0, 0, 0, Group::very_hungry},
      {20, 10, 4, Group::hungry},     {20, 10, 5, Group::exhausted},   {20, 20, 4, Group::hungry},
      {20, 20, 5, Group::tired},      {30, 24, 5, Group::tired},       {30, 24, 4, Group::pool},
      {26, 25, 4, Group::pool},       {26, 25, 5, Group::pool},        {25, 80, 22, Group::hungry},
      {25, 80, 23, Group::pool},      {30, 12, 22, Group::exhausted},  {30, 13, 22, Group::pool},
      {30, 13, 23, Group::tired},
  };
  for (bool en : {true, false}) {
    for (const auto& c : cases) {
      FakeClock clock(at_utc(c.hour, 17));
      const auto line =
          companion::select_proactive_line(config(en ? "en" : "id"), profile(c.hunger, c.energy, 2), {}, {}, {}, clock);
      ASSERT_TRUE(line.has_value());
      EXPECT_EQ(group_of(*line, en), c.want) << "hunger " << c.hunger << " energy " << c.energy << " hour " << c.hour;
      EXPECT_EQ(line->emotion, line->mood);
    }
  }
}

// The general-pool seed adds Unix seconds, 5 times the minute, 13 times the count, 7 times hunger,
// 11 times energy and 17. At hour 7 with count 2 the pool is everyday plus balance.
TEST(SelectProactiveLine, SeedAndFreshness) {
  ScopedTimeZone tz("UTC");
  // 2026-01-01T07:10:00Z: hour 7 (no songs, confession or story), minute 10.
  FakeClock clock(at_utc(7, 10));
  const auto p = profile(80, 60, 2);
  const int64_t t = 1'767'225'600LL + 7 * 3600 + 600;
  const int64_t seed = t + 5 * 10 + 13 * 2 + 7 * 80 + 11 * 60 + 17;
  const auto pool = concat(render(golden_everyday, true), render(golden_personality_balance, true));
  // The seed is positive here, so plain % matches the picker's Euclidean remainder.
  const size_t start = static_cast<size_t>(seed % static_cast<int64_t>(pool.size()));

  auto got = companion::select_proactive_line(config("en"), p, {}, {}, {}, clock);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, pool[start]);

  // The seeded line was said recently (other case and punctuation): the next one.
  std::string said = pool[start].content;
  for (auto& ch : said) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  got = companion::select_proactive_line(config("en"), p, {said + "!!"}, {}, {}, clock);
  EXPECT_EQ(*got, pool[(start + 1) % pool.size()]);

  // Everything was said: the seeded one again.
  std::vector<std::string> all;
  for (const auto& c : pool) all.push_back(c.content);
  got = companion::select_proactive_line(config("en"), p, all, {}, {}, clock);
  EXPECT_EQ(*got, pool[start]);

  // Very hungry: seed without the offset, over the five lines.
  const auto hungry_profile = profile(10, 60, 2);
  const int64_t hungry_seed = t + 5 * 10 + 13 * 2 + 7 * 10 + 11 * 60;
  got = companion::select_proactive_line(config("id"), hungry_profile, {}, {}, {}, clock);
  EXPECT_EQ(*got, render(golden_very_hungry, false)[static_cast<size_t>(hungry_seed % 5)]);
}

TEST(SelectProactiveLine, TopicsFromUserTextsAndHabits) {
  ScopedTimeZone tz("UTC");
  FakeClock clock(at_utc(7, 10));
  // Recent user texts about work and coding put the four topic lines first; saying the
  // whole rest of the pool recently leaves only them fresh.
  const auto everyday = render(golden_everyday, true);
  const auto balance = render(golden_personality_balance, true);
  std::vector<std::string> said;
  for (const auto& c : concat(everyday, balance)) said.push_back(c.content);
  const auto got = companion::select_proactive_line(config("en"), profile(80, 60, 2), said,
                                                    {"fix the server bug for my client"}, {}, clock);
  ASSERT_TRUE(got.has_value());
  const auto topic_lines = concat(render_topic("coding", true), render_topic("work", true));
  // Any of the topic lines is accepted, because which one the seed lands on is not pinned here.
  EXPECT_NE(std::find(topic_lines.begin(), topic_lines.end(), *got), topic_lines.end());
}

// Western Indonesia Time; the POSIX form (UTC+7, no daylight saving) where the zone
// database is not installed.
const char* jakarta_zone() {
  return std::filesystem::exists("/usr/share/zoneinfo/Asia/Jakarta") ? "Asia/Jakarta" : "WIB-7";
}

// The hour and minute rules follow the machine's wall clock: the same local hour gives
// the same decision whatever the zone.
TEST(SelectProactiveLine, LocalHourFollowsTimeZone) {
  struct Zone {
    const char* tz;
    int utc_offset_hours;
  };
  // UTC hours are derived so that the local hour comes out as wanted: in the +7 zone, local 4
  // needs UTC (4 - 7 + 24) % 24 = 21.
  for (const Zone zone : {Zone{"UTC", 0}, Zone{jakarta_zone(), 7}}) {
    ScopedTimeZone tz(zone.tz);
    for (int local_hour : {4, 5, 11}) {
      FakeClock clock(at_utc((local_hour - zone.utc_offset_hours + 24) % 24, 30));
      ASSERT_EQ(clock.local_time(clock.now()).tm_hour, local_hour) << zone.tz;
      const auto line = companion::select_proactive_line(config("en"), profile(20, 20, 4), {}, {}, {}, clock);
      // Hunger and energy of 20 sit in both the hungry and tired ranges, so the hour's parity
      // alone decides the group.
      EXPECT_EQ(group_of(*line, true), local_hour % 2 == 0 ? Group::hungry : Group::tired)
          << zone.tz << " " << local_hour;
      // At local hour 11 the story prompt is in the pool, so saying the rest leaves it.
      if (local_hour == 11) {
        const auto pool = companion::build_proactive_pool(config("en"), profile(80, 80, 4), 11, {});
        std::vector<std::string> said;
        for (const auto& c : pool) {
          if (c != render_story(true).front()) said.push_back(c.content);
        }
        const auto story = companion::select_proactive_line(config("en"), profile(80, 80, 4), said, {}, {}, clock);
        EXPECT_EQ(*story, render_story(true).front()) << zone.tz;
      }
    }
  }
}

}  // namespace
