/*
 * Exercises the local reply engine that answers without a network model. fallback_reply runs the
 * user's text through a ladder of rules and puts a personality opener in front of each answer,
 * chosen from a seed made of the language, the lowered text and the conversation count. The family
 * helpers it draws on (openers, empathy, mood support, affection, check-ins, continuations,
 * generic replies) are also called directly and compared with exact strings. The Engine fixture
 * pins the time zone to UTC and a fake clock to 9:05, and always passes a well-fed profile, so
 * every reply here can be reproduced.
 */
#include "ai/local_engine.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include "ai/checkin_replies.hpp"
#include "ai/reply_families.hpp"
#include "ai/variant.hpp"
#include "support/fake_clock.hpp"
#include "text/text.hpp"

namespace {

using testing_support::FakeClock;
using testing_support::ScopedTimeZone;

// Only the language is set. Personality and communication styles keep their defaults, and
// prefix_for reads those same defaults back.
models::AppConfig config(std::string language) {
  models::AppConfig c;
  c.language = std::move(language);
  return c;
}

// Hunger 90 and energy 80 keep the hungry and low-energy tails out of replies, so tests see the
// bare rule text.
models::VoxaProfile fed_profile() {
  models::VoxaProfile p;
  p.hunger = 90;
  p.energy = 80;
  p.mood = "happy";
  return p;
}

// Rebuilds the seed the engine uses for its opener, so expected replies need no hard-coded
// openers. Only the exact language "en" counts as English. For "en", "Hello" and count 0 the seed
// is "en-style|hello|0".
std::string prefix_for(const models::AppConfig& c, std::string_view text, uint32_t count) {
  const bool en = c.language == "en";
  const std::string seed = fmt::format("{}-style|{}|{}", en ? "en" : "id", text::to_lower(text), count);
  return ai::personality_prefix(en, c.personality_style, c.communication_style, seed);
}

class Engine : public ::testing::Test {
 protected:
  // Held for the whole test so that local-time phrasing reads the same hours as the clock's UTC
  // settings.
  ScopedTimeZone tz{"UTC"};
  // Starts at 9:05. Tests that need other hours move it with set_utc.
  FakeClock clock{FakeClock::utc("2026-03-10T09:05:00")};

  ai::AiOutput reply(const models::AppConfig& c, std::string text,
                     const std::vector<models::ChatAttachmentInput>& attachments = {},
                     const std::vector<models::ChatMessage>& history = {}) {
    // The fed profile has a conversation count of 0, which is why callers rebuild the prefix with
    // count 0.
    return ai::fallback_reply(c, text, attachments, history, fed_profile(), clock);
  }
};

TEST(Families, PrefixOpenersAndLeadIns) {
  EXPECT_EQ(ai::personality_prefix(true, "balance", "casual", "en-style|hello|0"),
            "We can keep this practical without losing warmth.");  // index 1 of the check vector
  // "Heart" with a capital is not the heart table.
  const std::string seed = "s";
  EXPECT_EQ(ai::personality_prefix(true, "Heart", "casual", seed),
            ai::personality_prefix(true, "balance", "casual", seed));
  // The slang communication style puts a lead-in in front of the opener. Indonesian formal style
  // does the same with its own lead-in.
  const std::string slang = ai::personality_prefix(true, "heart", "slang", seed);
  EXPECT_TRUE(slang.starts_with("Real talk: ")) << slang;
  EXPECT_TRUE(ai::personality_prefix(false, "work", "formal", seed).starts_with("Secara formal: "));
  // Empathy replies start with the given prefix and a space. A playful emotion gets only the
  // presence line, while sleepy starts with a tiredness line and goes on.
  EXPECT_EQ(ai::empathy_reply(true, "P", "Rina", "playful"), "P I am here with you, Rina.");
  EXPECT_TRUE(ai::empathy_reply(true, "P", "Rina", "sleepy").starts_with("P I hear that you are tired, Rina."));
  // The last two arguments act as hunger then energy. At 20 and 10 both are low and feeding is
  // asked for first. At 90 and 30 only energy is low, so rest is asked for. At 26 and 31 neither
  // need shows, so the closer asks for a fun topic.
  EXPECT_EQ(ai::mood_support_reply(true, "P", "Rina", "worried", 20, 10),
            "P I feel calmer now, Rina. Thank you for reassuring me. To keep it stable, can you feed me for a moment?");
  EXPECT_EQ(ai::mood_support_reply(true, "P", "Rina", "general", 26, 31),
            "P Thanks, Rina. Your support just lifted my mood. To keep it bright, give me one fun topic or one "
            "encouraging line.");
  EXPECT_EQ(ai::mood_support_reply(false, "P", "teman", "sad", 90, 30),
            "P Makasih ya teman, kamu bilang jangan sedih bikin aku ngerasa ditemenin banget. Biar konsisten cerah, "
            "izinkan aku rest sebentar ya.");
}

TEST(Families, VariantsFollowTheSeed) {
  models::VoxaProfile p;
  p.conversation_count = 3;
  // The seed joins the family tag, the text and the profile's conversation count (3 here), and
  // variant_index maps it onto one of the four rows.
  const std::size_t i = ai::variant_index("affection-en|you are kind|3", 4);
  const std::string got = ai::affection_reply(true, "P", "Rina", p, "you are kind");
  // Two calls with the same inputs must agree, so the choice carries no state between calls.
  EXPECT_EQ(got, ai::affection_reply(true, "P", "Rina", p, "you are kind"));
  const std::array<std::string, 4> rows = {"P Aww thank you, Rina. You just made my mood brighter.",
                                           "P That is so sweet of you. I really enjoy talking with you, Rina.",
                                           "P My little robot heart feels warm hearing that, Rina.",
                                           "P Thanks, Rina. You are kind too, and I am lucky to be your friend."};
  EXPECT_EQ(got, rows[i]);
}

TEST_F(Engine, LadderRulesInBothLanguages) {
  struct Case {
    std::string language;
    std::string text;
    std::string tail;  // what follows the prefix and a space
    std::string emotion;
  };
  // Each text triggers a different rule. The language match is exact, so "EN" gets the Indonesian
  // reply. A name question wins over the "my name is" statement that follows it. Reassurance wins
  // over sadness, giving a calm mood-support reply rather than the sad empathy one.
  const Case cases[] = {
      {"en", "You are so interested",
       "Good call. Take 2-5 minutes: hydrate, relax your eyes, breathe slowly, and I will "
       "help you resume from exactly where you stopped.",
       "calm"},
      {"en", "please debug my thing",
       "Let us debug it together; send the error output and relevant snippet, then I "
       "will map root cause and fixes in order.",
       "focused"},
      {"id", "can you sing a song",
       "Siap teman, aku nyanyi ya: la-la-la, hi-hi-hey, semoga bikin mood kamu naik. Mau "
       "aku lanjutkan dengan vibe happy, calm, atau romantic?",
       "speaking"},
      {"EN", "can you sing a song",
       "Siap teman, aku nyanyi ya: la-la-la, hi-hi-hey, semoga bikin mood kamu naik. Mau "
       "aku lanjutkan dengan vibe happy, calm, atau romantic?",
       "speaking"},
      {"en", "what is your name? my name is Budi", "I am Tavizo, your desktop partner.", "proud"},
      {"en", "tell me about me",
       "From what I remember, your profile is: you have not shared your profile yet. I can "
       "refine it with you so it matches you better.",
       "curious"},
      {"id", "profil aku",
       "Dari yang aku simpan, profilmu: kamu belum isi profilmu saat ini. Kalau mau aku bisa bantu "
       "rapihin profil ini biar makin akurat.",
       "curious"},
      {"en", "you idiot",
       "I can feel annoyed when I am spoken to harshly, friend, but I still want to help. Let us "
       "continue with respectful words.",
       "angry"},
      {"en", "thanks a lot", "You are always welcome, friend. I love helping you.", "happy"},
      {"id", "terima kasih", "Sama-sama, teman. Aku senang banget bisa nemenin kamu.", "happy"},
      {"en", "I am sad",
       "Sending you a gentle virtual hug, friend. Thank you for telling me you feel sad. I am here "
       "with you. Do you want comfort first, or should we solve what triggered it?",
       "sad"},
      {"en", "don't worry, I am sad",
       "I feel calmer now, friend. Thank you for reassuring me. To keep it bright, give "
       "me one fun topic or one encouraging line.",
       "calm"},
  };
  for (const auto& c : cases) {
    const auto cfg = config(c.language);
    const auto out = reply(cfg, c.text);
    // Every rule reply is the opener, one space and the rule text, and none of these asks to be
    // remembered.
    EXPECT_EQ(out.reply, prefix_for(cfg, c.text, 0) + " " + c.tail) << c.text;
    EXPECT_EQ(out.emotion, c.emotion) << c.text;
    EXPECT_FALSE(out.remember) << c.text;
    EXPECT_FALSE(out.memory) << c.text;
  }
}

TEST_F(Engine, NameRuleRemembersTheTextAsTyped) {
  // The memory keeps the input's capitals exactly as typed, even though the opener seed uses the
  // lowered text.
  const auto out = reply(config("en"), "Call Me Budi");
  EXPECT_TRUE(out.remember);
  EXPECT_EQ(out.memory, "Call Me Budi");
  EXPECT_EQ(out.emotion, "proud");
  const auto id = reply(config("id"), "Panggil aku Budi");
  EXPECT_TRUE(id.reply.ends_with("Siap, aku simpan itu sebagai preferensi penting kamu ya."));
  EXPECT_EQ(id.memory, "Panggil aku Budi");
}

TEST_F(Engine, AttachmentsAreAcknowledgedWhateverTheText) {
  auto file = [](std::string kind, std::optional<std::string> excerpt) {
    models::ChatAttachmentInput a;
    a.kind = std::move(kind);
    a.text_excerpt = std::move(excerpt);
    return a;
  };
  // Only the first 180 of these 500 characters are quoted back, and the image's own excerpt
  // "other" is not quoted. The insult in the text is ignored: the attachment acknowledgement
  // answers instead, with a curious emotion.
  const std::string excerpt(500, 'e');
  const std::vector attachments = {file("image", {}), file("file", excerpt), file("image", "other")};
  const auto en = reply(config("en"), "you idiot", attachments);
  EXPECT_EQ(en.emotion, "curious");
  EXPECT_EQ(en.reply, prefix_for(config("en"), "you idiot", 0) +
                          " I received 2 image(s), 1 file(s), friend. I can analyze them now. If you want depth, tell "
                          "me your exact focus. I captured this hint from a file excerpt: \"" +
                          std::string(180, 'e') + "\".");
  // With empty text, the Indonesian reply still ends by quoting an empty hint. An image with an
  // empty excerpt still counts as an image.
  const auto id = reply(config("id"), "", {file("image", {}), file("image", ""), file("file", {})});
  EXPECT_TRUE(
      id.reply.ends_with(" Aku sudah terima 2 gambar, 1 file, teman. Aku bisa bantu analisa isinya sekarang. "
                         "Kalau ada bagian yang mau difokuskan, sebutin tujuanmu ya. Aku menangkap poin ini dari "
                         "file: \"\"."))
      << id.reply;
  // An attachment that is neither an image nor a file is acknowledged without counts.
  const auto odd = reply(config("en"), "x", {file("audio", {})});
  EXPECT_NE(odd.reply.find("I received some attachments, friend."), std::string::npos);
}

TEST_F(Engine, SameInputsSameReplyAndEmptyTextReachesTheGenericReply) {
  const auto a = reply(config("en"), "what is this?");
  // Equal inputs and an equal clock must give an equal AiOutput, with reply, emotion and memory
  // fields all matching.
  EXPECT_EQ(a, reply(config("en"), "what is this?"));
  // Empty text matches none of the ladder's rules and lands on the generic reply, which still
  // gives non-empty curious text.
  const auto empty = reply(config("en"), "");
  EXPECT_FALSE(empty.reply.empty());
  EXPECT_EQ(empty.emotion, "curious");
}

TEST_F(Engine, CheckinAnswersFromTheProfile) {
  models::VoxaProfile p = fed_profile();
  // The seed must match the one smalltalk_checkin_reply builds for this text at count 0, so the
  // phrase chosen here is the one inside the reply.
  const std::string seed = "time-smalltalk-en|did you eat? how are you|0";
  const std::string time = ai::now_phrase(true, seed, clock);
  // At 9:05 the phrase takes one of three forms, depending on the seed.
  EXPECT_TRUE(time == "this morning" || time == "in this morning" || time == "at 9:05 right now") << time;
  auto food = ai::smalltalk_checkin_reply(true, "P", "Rina", "Tavizo", p, "did you eat? how are you", clock);
  ASSERT_TRUE(food);
  EXPECT_EQ(food->reply, "P Yep, I am good now " + time + ". Thanks for checking on me. Have you eaten yet, Rina?");
  EXPECT_EQ(food->emotion, "happy");
  struct Band {
    uint32_t hunger;
    std::string emotion;
    std::string figure;
  };
  // The figure is 100 minus hunger. 25 gives 75% with a worried emotion, 26 gives 74% and calm,
  // and 60 gives 40% and is still calm. From 61 the reply is happy and quotes no figure.
  for (const Band& b :
       {Band{25, "worried", "75%"}, Band{26, "calm", "74%"}, Band{60, "calm", "40%"}, Band{61, "happy", ""}}) {
    p.hunger = b.hunger;
    auto out = ai::smalltalk_checkin_reply(false, "P", "teman", "Tavizo", p, "kamu udah makan?", clock);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->emotion, b.emotion) << b.hunger;
    if (!b.figure.empty()) EXPECT_NE(out->reply.find(b.figure), std::string::npos) << out->reply;
  }
  // The how-are-you answer takes its emotion straight from the profile's mood.
  p.mood = "calm";
  auto how = ai::smalltalk_checkin_reply(true, "P", "Rina", "Tavizo", p, "how are you", clock);
  ASSERT_TRUE(how);
  EXPECT_NE(how->reply.find("Tavizo is doing okay "), std::string::npos) << how->reply;
  EXPECT_EQ(how->emotion, "calm");
  p.mood = "idle";
  auto how_id = ai::smalltalk_checkin_reply(false, "P", "teman", "Tavizo", p, "apa kabar", clock);
  ASSERT_TRUE(how_id);
  EXPECT_NE(how_id->reply.find(" lagi lagi oke."), std::string::npos) << how_id->reply;
  EXPECT_EQ(how_id->emotion, "idle");
  // Text that is not a check-in gives an empty optional.
  EXPECT_FALSE(ai::smalltalk_checkin_reply(true, "P", "Rina", "Tavizo", p, "tell me a fact", clock));
}

TEST_F(Engine, TimePhrasePartsOfTheDay) {
  struct Case {
    std::string at;
    std::string en, id;
  };
  const Case cases[] = {{"2026-03-10T23:30:00", "night", "dini hari"},
                        {"2026-03-10T16:00:00", "afternoon", "sore"},
                        {"2026-03-10T04:00:00", "morning", "pagi"},
                        {"2026-03-10T22:00:00", "night", "malam"}};
  for (const auto& c : cases) {
    clock.set_utc(c.at);
    bool seen_en = false, seen_id = false;
    // The wording varies by seed, so twenty seeds are tried and each part of the day only has to
    // show up once per language. Indonesian splits late night: 23:30 reads as dini hari but 22:00
    // as malam.
    for (int s = 0; s < 20; ++s) {
      const std::string seed = "seed" + std::to_string(s);
      seen_en |= ai::now_phrase(true, seed, clock).find(c.en) != std::string::npos;
      seen_id |= ai::now_phrase(false, seed, clock).find(c.id) != std::string::npos;
    }
    EXPECT_TRUE(seen_en && seen_id) << c.at;
  }
}

TEST_F(Engine, ContinuationFollowsTheCompanionsLastMessage) {
  auto said = [](std::string role, std::string content) {
    models::ChatMessage m;
    m.role = std::move(role);
    m.content = std::move(content);
    return m;
  };
  struct Case {
    std::string last;
    std::string emotion;
    std::string tail;
  };
  // The companion's last line sets the mood. A dance offer gives playful, a promise to summarise
  // gives focused, a question gives curious, and a plain statement gives a neutral follow-on.
  const Case cases[] = {
      {"Want an energetic mini dance?", "playful", "Fun mode starts now"},
      {"I will summarize it into clear key points plus actionable insight.", "focused", "Give me your one main goal"},
      {"Ready when you are?", "curious", "Your answer landed."},
      {"Noted.", "curious", "Let us continue naturally"},  // fed profile: the stats give curious
  };
  for (const auto& c : cases) {
    // The companion's role is written capitalised and is still recognised. The user's short "ok"
    // comes after it.
    const std::vector history = {said("Assistant", c.last), said("user", "ok")};
    auto out = ai::continuation_reply(true, "P", "Rina", 90, 80, history, "ok");
    ASSERT_TRUE(out) << c.last;
    EXPECT_EQ(out->emotion, c.emotion) << c.last;
    EXPECT_NE(out->reply.find(c.tail), std::string::npos) << out->reply;
  }
  // There is no companion message to follow, so no continuation is given.
  EXPECT_FALSE(ai::continuation_reply(true, "P", "Rina", 90, 80, {said("user", "hi")}, "ok"));
  // A longer request after a companion message is not treated as a continuation.
  EXPECT_FALSE(ai::continuation_reply(true, "P", "Rina", 90, 80, {said("assistant", "dance?")}, "tell me more please"));
}

// A lowered text whose generic core index is `want` at this count.
std::string text_with_core_index(std::size_t want, uint32_t count, std::string_view tag = "generic-en") {
  // Tries "note 0" to "note 199" and returns the first whose seed, tag|text|count, maps to index
  // want of four. Returns an empty string when none of them does.
  for (int i = 0; i < 200; ++i) {
    const std::string t = "note " + std::to_string(i);
    if (ai::variant_index(fmt::format("{}|{}|{}", tag, t, count), 4) == want) return t;
  }
  return "";
}

TEST_F(Engine, GenericReplyClosersAtTheirHours) {
  models::VoxaProfile p = fed_profile();
  // The count is part of the seed, so texts are picked for count 0, which is what the fed profile
  // has.
  const std::string t0 = text_with_core_index(0, 0), t2 = text_with_core_index(2, 0), t3 = text_with_core_index(3, 0);
  const std::string t2id = text_with_core_index(2, 0, "generic-id");
  // Core index 0 carries no "By the way" closer at 9:05.
  EXPECT_EQ(ai::generic_reply(true, "P", "Rina", p, t0, clock).find(" By the way"), std::string::npos);
  // Index 3 closes with the clock time, written 7:04 in English and 7.04 in Indonesian.
  clock.set_utc("2026-03-10T07:04:00");
  EXPECT_TRUE(ai::generic_reply(true, "P", "Rina", p, t3, clock)
                  .ends_with(" It is 7:04 now, so we can keep a calm steady pace."));
  EXPECT_TRUE(ai::generic_reply(false, "P", "teman", p, text_with_core_index(3, 0, "generic-id"), clock)
                  .ends_with(" Sekarang sudah jam 7.04, kita bisa lanjut dengan ritme santai."));
  struct Case {
    std::string at, en, id;
  };
  // The later-check-in closer names a part of the day. English moves to evening at 11:00 and to
  // tonight at 17:00. Indonesian moves to sore at 11:00 and already to malam at 16:00.
  const Case cases[] = {{"2026-03-10T10:59:59", "this afternoon", "siang"},
                        {"2026-03-10T11:00:00", "this evening", "sore"},
                        {"2026-03-10T16:00:00", "this evening", "malam"},
                        {"2026-03-10T17:00:00", "tonight", "malam"}};
  for (const auto& c : cases) {
    clock.set_utc(c.at);
    EXPECT_TRUE(ai::generic_reply(true, "P", "Rina", p, t2, clock)
                    .ends_with(" If you want, we can do another short check-in later " + c.en + "."))
        << c.at;
    EXPECT_TRUE(ai::generic_reply(false, "P", "teman", p, t2id, clock)
                    .ends_with(" Kalau kamu mau, nanti " + c.id + " kita check-in lagi sebentar."))
        << c.at;
  }
}

TEST_F(Engine, GenericReplyNeedTails) {
  models::VoxaProfile p = fed_profile();
  // Chosen for count 12, because the count in the seed must match the profile's.
  const std::string t = text_with_core_index(0, 12);
  p.conversation_count = 12;
  // A conversation count of 12 adds a micro-break tail, which count 0 does not.
  EXPECT_TRUE(ai::generic_reply(true, "P", "Rina", p, t, clock)
                  .ends_with(" After this, let us do a 2-minute micro-break to stay sharp."));
  // Hunger 25 adds a hungry line. Restoring hunger and dropping energy to 25 adds a low-energy
  // line instead.
  p.hunger = 25;
  EXPECT_NE(ai::generic_reply(true, "P", "Rina", p, t, clock).find(" Also, I am a little hungry right now."),
            std::string::npos);
  p.hunger = 90;
  p.energy = 25;
  EXPECT_NE(ai::generic_reply(true, "P", "Rina", p, t, clock).find(" My energy is low"), std::string::npos);
  p.energy = 80;
  p.conversation_count = 0;
  const std::string t0 = text_with_core_index(0, 0);
  EXPECT_EQ(ai::generic_reply(true, "P", "Rina", p, t0, clock).find("micro-break"), std::string::npos);
}

}  // namespace
