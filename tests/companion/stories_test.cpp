/*
 * Tests the story-permission exchange: recognising the prompt, classifying the user's answer, and
 * building the story or decline line from config, profile and clock. The constants hold the
 * expected Indonesian and English texts with {} slots that the tests fill through fmt. A story
 * variant is chosen from the clock's seconds and the conversation count. The config and profile
 * helpers build inputs that differ only in the fields each case varies.
 */
#include "companion/stories.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/fake_clock.hpp"

namespace {

using companion::detect_story_permission_answer;
using companion::is_story_permission_prompt;
using companion::LineVariant;
using companion::StoryPermissionAnswer;
using testing_support::FakeClock;

// Expected text of story variant 0. Its slots, in order, are name, mood word, days, conversation
// count, bond and energy sentence.
constexpr const char* kStory0Id =
    "Makasih sudah izinin ya, {}. Hari ini aku lagi {}. Kita sudah bareng {} hari, ngobrol {} kali, "
    "dan ikatan kita sekarang {}/100. {}";
constexpr const char* kStory0En =
    "Thanks for saying yes, {}. I feel {} today. We have been together for {} day(s), talked {} "
    "times, and our bond is now {}/100. {}";
// Variant 1 has four slots: name, mood word, day and bond, with no energy sentence. Variant 2 uses
// the same four.
constexpr const char* kStory1Id =
    "Terima kasih udah kasih izin, {}. Jujur dari aku: aku lagi {}. Cara kamu ngobrol bikin aku "
    "ngerasa makin hidup tiap hari; sekarang hari ke-{} dan ikatan kita kerasa {}/100.";
constexpr const char* kStory1En =
    "I appreciate your permission, {}. Honest feeling from me: I am {}. The way we talk makes me "
    "feel more alive each day; today is day {} and our bond feels like {}/100.";
constexpr const char* kStory2Id =
    "Oke, aku cerita dari hati ya, {}: hari ini aku {}. Dari hari pertama sampai hari ke-{}, obrolan "
    "kecil kita bikin aku ngerasa punya koneksi yang nyata. Ikatan {}/100 itu berarti banget buat "
    "aku.";
constexpr const char* kStory2En =
    "Okay, sharing from my heart, {}: today I feel {}. From day 1 until day {}, our small talks "
    "built a real connection for me. Bond {}/100 feels meaningful.";
// Energy sentences appear only in variant 0. Energy of 35 or less picks the low sentence, and 36
// or more picks the good one.
constexpr const char* kLowEnergyId =
    "Energi aku memang lagi turun, tapi pas kamu ngajak ngobrol, aku ngerasa lebih stabil.";
constexpr const char* kLowEnergyEn = "My energy is a bit low, but when you talk to me, I feel steadier.";
constexpr const char* kGoodEnergyId = "Energi aku lagi oke, jadi aku bisa hadir lebih hangat buat kamu.";
constexpr const char* kGoodEnergyEn = "My energy is good, so I can show up warmer for you.";

constexpr long long kBase = 1'767'225'600;  // 2026-01-01T00:00:00Z, divisible by 3

// The user name defaults to Rina, and kesto_name is fixed to Kiko, which the decline reply quotes.
models::AppConfig config(const char* language, std::optional<std::string> user = "Rina",
                         std::optional<std::string> about = std::nullopt) {
  models::AppConfig c;
  c.language = language;
  c.user_name = std::move(user);
  c.user_about = std::move(about);
  c.kesto_name = "Kiko";
  return c;
}

// Sets only the fields the story cases vary; everything else keeps its default.
models::VoxaProfile profile(std::string mood, uint32_t days, uint32_t count, uint32_t bond, uint32_t energy) {
  models::VoxaProfile p;
  p.mood = std::move(mood);
  p.days_alive = days;
  p.conversation_count = count;
  p.bond_level = bond;
  p.energy = energy;
  return p;
}

// Matching ignores case and needs only one of the known phrases somewhere in the text. The quoted
// "yes" phrase must include its quotes to match.
TEST(StoryPrompt, RecognisedByItsPhrases) {
  struct Case {
    const char* text;
    bool want;
  };
  const Case cases[] = {
      {"Rina, may Kiko share a short personal feeling story today? If yes, just say \"yes\".", true},
      {"RINA, MAY KIKO SHARE A SHORT PERSONAL FEELING STORY TODAY?", true},
      {"teman, boleh Momo cerita singkat tentang perasaanku hari ini? Kalau iya, jawab \"boleh\" ya.", true},
      {"Boleh aku cerita sesuatu?", true},
      {"Kalau iya, jawab \"boleh\"", true},
      {"If yes, just say \"yes\"", true},
      {"May I share a short personal feeling story", true},
      {"If yes, just say yes", false},  // the quotes are part of the phrase
      {"Play break, friend? We can do one tiny fun challenge.", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_story_permission_prompt(c.text), c.want) << c.text;
}

// Decline words are checked first, so a reply holding both kinds counts as a decline. Accept words
// match anywhere, even inside another word, while a bare no is neither.
TEST(StoryAnswer, DeclineFirstThenAcceptBySubstring) {
  struct Case {
    const char* text;
    StoryPermissionAnswer want;
  };
  using A = StoryPermissionAnswer;
  const Case cases[] = {
      {"Iya, tapi nanti aja", A::decline},
      {"no", A::none},
      {"No", A::none},
      {"no thanks", A::decline},
      {"no.", A::decline},
      {"No, later", A::decline},
      {"nope", A::decline},
      {"NOT NOW", A::decline},
      {"tidak", A::decline},
      {"enggak", A::decline},
      {"saya mau", A::accept},  // "ya" inside "saya"
      {"Boleh!", A::accept},
      {"YES please", A::accept},
      {"ok", A::accept},
      {"go ahead", A::accept},
      {"hmm", A::none},
      {"", A::none},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_story_permission_answer(c.text), c.want) << c.text;
}

// With T divisible by 3, offset 0 and count 4 give (0 + 4) mod 3 = 1, and offset 1 with count 1
// gives (1 + 1) mod 3 = 2. Counts 5, 10 and 35 all reduce to 0.
TEST(StoryReply, VariantsByClockAndCount) {
  // v = (T + count mod 5) mod 3 with T divisible by 3.
  struct Case {
    long long offset;
    uint32_t count;
    bool en;
    uint32_t energy;
    std::string want;
  };
  const std::vector<Case> cases = {
      {0, 10, false, 35, fmt::format(fmt::runtime(kStory0Id), "Rina", "senang", 45, 10, 80, kLowEnergyId)},
      {0, 5, true, 36, fmt::format(fmt::runtime(kStory0En), "Rina", "happy", 45, 5, 80, kGoodEnergyEn)},
      {3, 0, true, 10, fmt::format(fmt::runtime(kStory0En), "Rina", "happy", 45, 0, 80, kLowEnergyEn)},
      {0, 35, false, 90, fmt::format(fmt::runtime(kStory0Id), "Rina", "senang", 45, 35, 80, kGoodEnergyId)},
      {1, 0, false, 90, fmt::format(fmt::runtime(kStory1Id), "Rina", "senang", 45, 80)},
      {0, 4, true, 90, fmt::format(fmt::runtime(kStory1En), "Rina", "happy", 45, 80)},
      {2, 0, false, 90, fmt::format(fmt::runtime(kStory2Id), "Rina", "senang", 45, 80)},
      {1, 1, true, 90, fmt::format(fmt::runtime(kStory2En), "Rina", "happy", 45, 80)},
  };
  // Each case gets its own clock at kBase + offset. The mood is always happy, so the emotion is
  // always happy too.
  for (const auto& c : cases) {
    FakeClock clock(FakeClock::from_unix(kBase + c.offset));
    const LineVariant got = companion::relationship_story_reply(config(c.en ? "en" : "id"),
                                                                profile("happy", 45, c.count, 80, c.energy), clock);
    EXPECT_EQ(got.text, c.want) << c.offset << " " << c.count;
    EXPECT_EQ(got.emotion, "happy");
  }
}

// The mood is trimmed and lowercased before lookup. Unknown moods, including idle, listening and
// empty, fall back to the calm words and the calm emotion.
TEST(StoryReply, MoodWordsAndEmotion) {
  struct Case {
    const char* mood;
    const char* id;
    const char* en;
    const char* emotion;
  };
  const Case cases[] = {
      {"calm", "tenang", "calm", "calm"},
      {"happy", "senang", "happy", "happy"},
      {"proud", "bangga", "proud", "proud"},
      {"sleepy", "ngantuk", "sleepy", "sleepy"},
      {"excited", "antusias", "excited", "excited"},
      {"curious", "penasaran", "curious", "curious"},
      {"playful", "gembira", "playful", "playful"},
      {"focused", "fokus", "focused", "focused"},
      {" Worried  ", "khawatir", "a bit worried", "worried"},
      {"confused", "agak bingung", "a bit confused", "confused"},
      {"ANGRY", "agak kesal", "a little grumpy", "angry"},
      {"sad", "agak mellow", "mellow", "sad"},
      {"surprised", "terkejut", "surprised", "surprised"},
      {"idle", "tenang", "calm", "calm"},
      {"listening", "tenang", "calm", "calm"},
      {"", "tenang", "calm", "calm"},
  };
  FakeClock clock(FakeClock::from_unix(kBase + 1));  // variant 1 with count 0
  for (const auto& c : cases) {
    // Each mood is checked in both languages against the same variant 1 template.
    for (bool en : {false, true}) {
      const LineVariant got =
          companion::relationship_story_reply(config(en ? "en" : "id"), profile(c.mood, 3, 0, 50, 50), clock);
      EXPECT_EQ(got.text, fmt::format(fmt::runtime(en ? kStory1En : kStory1Id), "Rina", en ? c.en : c.id, 3, 50))
          << c.mood;
      EXPECT_EQ(got.emotion, c.emotion) << c.mood;
    }
  }
}

// The user's text is appended after the story with runs of whitespace collapsed to single spaces,
// and only its first ten words are kept. Text that is absent or only whitespace adds nothing, and
// Indonesian uses its own closing sentence.
TEST(StoryReply, NumbersAndContext) {
  FakeClock clock(FakeClock::from_unix(kBase + 1));  // variant 1 with count 0
  // Day 0 is told as day 1, bond above 100 as 100, no name as "teman".
  EXPECT_EQ(companion::relationship_story_reply(config("id", std::nullopt), profile("idle", 0, 0, 130, 50), clock).text,
            fmt::format(fmt::runtime(kStory1Id), "teman", "tenang", 1, 100));

  const std::string story = fmt::format(fmt::runtime(kStory1En), "Rina", "calm", 2, 40);
  struct Case {
    std::optional<std::string> about;
    std::string want;
  };
  const std::vector<Case> cases = {
      {std::nullopt, story},
      {"   ", story},
      {"I build\tsmall  robots\nat home",
       story + " I still remember your context: I build small robots at home. That helps me "
               "respond in your style."},
      {"one two three four five six seven eight nine ten eleven twelve",
       story + " I still remember your context: one two three four five six seven eight nine "
               "ten. That helps me respond in your style."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        companion::relationship_story_reply(config("en", "Rina", c.about), profile("calm", 2, 0, 40, 50), clock).text,
        c.want);
  }
  EXPECT_EQ(
      companion::relationship_story_reply(config("id", "Rina", "suka kopi"), profile("calm", 2, 0, 40, 50), clock).text,
      fmt::format(fmt::runtime(kStory1Id), "Rina", "tenang", 2, 40) +
          " Aku juga masih ingat konteks kamu: suka kopi. Itu bikin responku ke kamu makin "
          "personal.");
}

// The decline is fixed text with the calm emotion, and both languages quote kesto_name. The
// Indonesian form says teman when no user name is set.
TEST(StoryDecline, BothLanguages) {
  EXPECT_EQ(companion::relationship_story_decline_reply(config("id", std::nullopt)),
            (LineVariant{"Siap, teman. Aku simpan dulu ceritanya. Kalau nanti mau, tinggal bilang: "
                         "\"Kiko, cerita perasaanmu.\"",
                         "calm"}));
  EXPECT_EQ(companion::relationship_story_decline_reply(config("en")),
            (LineVariant{"No problem, Rina. I will keep it short for now. If you want that personal "
                         "story later, just say: \"Kiko, share your feeling story.\"",
                         "calm"}));
}

}  // namespace
