/*
 * Tests how the model's raw text becomes a reply record and then the final output.
 * parse_model_json tries several readings: the plain object, a fenced block, text with typographic
 * quotes, an object inside prose, a record wrapped in a JSON string, and a four-element array. It
 * moves on past objects it cannot read. model_reply_output uses the parsed record or falls back to
 * the sanitized plain text. It trims and cuts the reply and memory, and it picks the emotion from
 * the model, the detected signal or support intent, or the profile stats.
 */
#include "ai/reply_contract.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ai/emotions.hpp"

namespace {

using ai::ModelJsonReply;

TEST(ParseModelJson, ReadsTheRecordThroughEachCandidateAndReading) {
  struct Case {
    std::string name;
    std::string text;
    std::optional<ModelJsonReply> want;
  };
  // Absent optionals mean the model gave no remember flag or memory.
  const ModelJsonReply hi{"Hi!", "happy", std::nullopt, std::nullopt};
  // Null fields count as absent and unknown keys such as "extra" are ignored. A duplicate key, a
  // string where a bool belongs, a missing reply or a capitalised key all make the result empty.
  const Case cases[] = {
      {"plain object", R"({"reply":"Hi!","emotion":"happy"})", hi},
      {"fenced with json", "```json\n{\"reply\":\"Hi!\",\"emotion\":\"happy\"}\n```", hi},
      {"typographic quotes", "{\u201creply\u201d:\u201cHi!\u201d,\u201cemotion\u201d:\u201chappy\u201d}", hi},
      {"record inside prose", R"(Sure. {"reply":"Hi!","emotion":"happy"} Hope that helps.)", hi},
      {"record as a JSON string", R"("  {\"reply\":\"Hi!\",\"emotion\":\"happy\"}  ")", hi},
      {"braces inside strings", R"(x {"reply":"smile :} {","emotion":"happy"} y)",
       ModelJsonReply{"smile :} {", "happy", std::nullopt, std::nullopt}},
      {"first unreadable object skipped", R"({"a":1} {"reply":"Hi!","emotion":"happy"})", hi},
      {"array of four", R"(["Hi!","happy",true,"tea"])", ModelJsonReply{"Hi!", "happy", true, "tea"}},
      {"nulls are absent", R"({"reply":"Hi!","emotion":null,"remember":null,"memory":null,"extra":[1]})",
       ModelJsonReply{"Hi!", std::nullopt, std::nullopt, std::nullopt}},
      {"duplicate key", R"({"reply":"a","reply":"b"})", std::nullopt},
      {"remember as text", R"({"reply":"a","remember":"true"})", std::nullopt},
      {"missing reply", R"({"emotion":"happy"})", std::nullopt},
      {"key case matters", R"({"Reply":"a"})", std::nullopt},
      {"unterminated", R"(text {"reply":"a")", std::nullopt},
      {"empty", "   ", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ai::parse_model_json(c.text), c.want) << c.name;
  }
}

TEST(ParseModelJson, FenceAndPlainTextCleaning) {
  // A fence is removed only when a line break follows the opening backticks and a closing fence
  // exists; the surrounding whitespace is trimmed.
  EXPECT_EQ(ai::strip_markdown_fence("  ```json\n{\"a\":1}\n```  "), "{\"a\":1}");
  EXPECT_EQ(ai::strip_markdown_fence("```no line break```"), "```no line break```");
  EXPECT_EQ(ai::strip_markdown_fence("```\nunclosed"), "```\nunclosed");
  // In plain text every fence marker is dropped, which leaves the two spaces that surrounded the
  // middle one.
  EXPECT_EQ(ai::sanitize_plain_reply("```json\nHello ```json there```"), "Hello  there");
  // Text that is a JSON record breaking the contract yields an empty plain reply, not the raw
  // JSON.
  EXPECT_EQ(ai::sanitize_plain_reply(R"({"reply":"a","remember":"true"})"), "");
  const std::string long_text(1500, 'x');
  // Plain text keeps only its first 1200 characters, here bytes.
  EXPECT_EQ(ai::sanitize_plain_reply(long_text).size(), 1200u);
  EXPECT_EQ(ai::sanitize_plain_reply(std::string(1300, 'x') + "\xc3\xb1"), std::string(1200, 'x'));
}

TEST(Emotions, NormalizeAndStats) {
  // Names are trimmed and lower-cased; a name outside the known set becomes idle.
  EXPECT_EQ(ai::normalize_emotion(" HAPPY "), "happy");
  EXPECT_EQ(ai::normalize_emotion("joyful"), "idle");
  EXPECT_EQ(ai::normalize_emotion("proud"), "proud");
  struct Case {
    unsigned hunger, energy;
    std::string want;
  };
  // The cases mark the edges. Hunger 8 is angry even at energy 90. Hunger 15 is angry at energy 20
  // and worried at 21. Hunger 20 is worried, 21 to 25 is sad, and above that energy 30 gives calm
  // while 31 gives curious.
  const Case cases[] = {{8, 90, "angry"},    {9, 20, "angry"},    {15, 20, "angry"},    {15, 21, "worried"},
                        {20, 90, "worried"}, {21, 90, "sad"},     {25, 10, "sad"},      {26, 30, "calm"},
                        {90, 20, "calm"},    {90, 31, "curious"}, {100, 100, "curious"}};
  for (const auto& c : cases)
    EXPECT_EQ(ai::emotion_from_stats(c.hunger, c.energy), c.want) << c.hunger << "/" << c.energy;
}

// However long the model's reply and fact, what leaves the reply step is
// their first 4000 characters, never a split character.
TEST(ModelReplyOutput, ReplyAndMemoryAreCutOnCharacterBoundaries) {
  std::string long_text;
  // Each copy is a two-byte character, so a cut at an odd byte offset would split one.
  for (int i = 0; i < 5000; ++i) long_text += "\u00e9";
  const std::string record =
      nlohmann::json{{"reply", "  " + long_text}, {"remember", true}, {"memory", long_text}}.dump();
  // The reply starts with two spaces, which are trimmed before the cut.
  auto out = ai::model_reply_output(record, models::VoxaProfile{}, "hey", std::nullopt, std::nullopt);
  ASSERT_TRUE(out);
  // kMaxReplyChars characters of this text take twice as many bytes.
  EXPECT_EQ(out->reply, long_text.substr(0, 2 * ai::kMaxReplyChars));
  ASSERT_TRUE(out->memory);
  EXPECT_EQ(*out->memory, long_text.substr(0, 2 * ai::kMaxReplyChars));
  // At the bound nothing is cut.
  const std::string at_bound = long_text.substr(0, 2 * ai::kMaxReplyChars);
  out = ai::model_reply_output(nlohmann::json{{"reply", at_bound}}.dump(), models::VoxaProfile{}, "hey", std::nullopt,
                               std::nullopt);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->reply, at_bound);
}

TEST(ModelReplyOutput, EmotionRulesAndFallbacks) {
  // Hunger 90 and energy 20 give calm from the stats.
  models::VoxaProfile fed;
  fed.hunger = 90;
  fed.energy = 20;
  struct Case {
    std::string name;
    std::string text;
    std::string message;
    std::optional<std::string> signal, support;
    std::string reply, emotion;
    bool remember;
    std::optional<std::string> memory;
  };
  // From the cases: a support intent beats a signal (worried gives calm, general gives happy), and
  // a signal replaces the model's emotion. "sing" in any case, even inside "using", keeps the
  // model's emotion. An unknown emotion becomes idle, while plain text takes the stats. A blank
  // memory becomes absent.
  const Case cases[] = {
      {"record",
       R"({"reply":"  Hi  ","emotion":" Happy ","remember":true,"memory":"  tea "})",
       "hey",
       {},
       {},
       "Hi",
       "happy",
       true,
       "tea"},
      {"blank memory", R"({"reply":"Hi","remember":true,"memory":"   "})", "hey", {}, {}, "Hi", "idle", true, {}},
      {"unknown emotion", R"({"reply":"Hi","emotion":"joy"})", "hey", {}, {}, "Hi", "idle", false, {}},
      {"plain text gets the stats", "Just text.", "hey", {}, {}, "Just text.", "calm", false, {}},
      {"signal replaces", R"({"reply":"Hi","emotion":"happy"})", "I am sad", "sad", {}, "Hi", "sad", false, {}},
      {"support wins over signal",
       R"({"reply":"Hi","emotion":"happy"})",
       "x",
       "sad",
       "worried",
       "Hi",
       "calm",
       false,
       {}},
      {"support general", R"({"reply":"Hi","emotion":"sad"})", "x", {}, "general", "Hi", "happy", false, {}},
      {"sing keeps the model's",
       R"({"reply":"Hi","emotion":"proud"})",
       "Please SING",
       "sad",
       "worried",
       "Hi",
       "proud",
       false,
       {}},
      {"using holds sing", R"({"reply":"Hi","emotion":"proud"})", "I am using it", "sad", {}, "Hi", "proud", false, {}},
  };
  for (const auto& c : cases) {
    auto out = ai::model_reply_output(c.text, fed, c.message, c.signal, c.support);
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(out->reply, c.reply) << c.name;
    EXPECT_EQ(out->emotion, c.emotion) << c.name;
    EXPECT_EQ(out->remember, c.remember) << c.name;
    EXPECT_EQ(out->memory, c.memory) << c.name;
  }
  // With energy 31 the stats give curious, which the plain-text fallback then uses.
  fed.energy = 31;
  EXPECT_EQ(ai::model_reply_output(std::string(1500, 'y'), fed, "", {}, {})->emotion, "curious");
  EXPECT_EQ(ai::model_reply_output(std::string(1500, 'y'), fed, "", {}, {})->reply.size(), 1200u);
  // A record that parses as JSON but breaks the contract is an error, not a plain-text reply.
  auto bad = ai::model_reply_output(R"({"reply":"a","remember":"true"})", fed, "", {}, {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "invalid JSON from model");
}

}  // namespace
