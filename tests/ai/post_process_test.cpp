/*
 * Tests the step that cleans a model reply, keeps it when it passes, and otherwise swaps in the
 * text from anti_monotone_reply. The fixture pins the time zone and clock, because the replacement
 * also takes the clock, so its text is the same on every run. The profile is fixed at hunger 90
 * and energy 20, so the emotion taken from the stats is known. run feeds a reply through
 * post_process_ai_output, and replacement calls the fallback with the same config, message,
 * history, profile and clock, so a test can compare the two results directly.
 */
#include "ai/post_process.hpp"

#include <gtest/gtest.h>

#include "ai/emotions.hpp"
#include "support/fake_clock.hpp"

namespace {

using testing_support::FakeClock;

// Builds a history message with only role and content set; every other field keeps its default.
models::ChatMessage said(std::string role, std::string content) {
  models::ChatMessage m;
  m.role = std::move(role);
  m.content = std::move(content);
  return m;
}

class PostProcess : public ::testing::Test {
 protected:
  testing_support::ScopedTimeZone tz{"UTC"};
  FakeClock clock{FakeClock::utc("2026-03-10T09:05:00")};
  models::VoxaProfile profile = [] {
    models::VoxaProfile p;
    p.hunger = 90;
    p.energy = 20;  // the stats give "calm"
    return p;
  }();

  // The model output always claims remember=true and memory "fact", so a false remember or a
  // missing memory in a result can only come from post-processing.
  ai::AiOutput run(std::string reply, std::string language = "en", std::string emotion = "happy",
                   std::vector<models::ChatMessage> history = {}, std::string message = "hello") {
    models::AppConfig c;
    c.language = std::move(language);
    return ai::post_process_ai_output(ai::AiOutput{std::move(reply), std::move(emotion), true, "fact"}, c, message,
                                      history, profile, clock);
  }
  // The comparison with run only holds when this gets the same language, history and message that
  // run got.
  std::string replacement(std::string language = "en", std::vector<models::ChatMessage> history = {},
                          std::string message = "hello") {
    models::AppConfig c;
    c.language = std::move(language);
    return ai::anti_monotone_reply(c, message, history, profile, clock);
  }
};

TEST_F(PostProcess, CleaningKeepsAcceptedReplies) {
  struct Case {
    std::string in, out;
  };
  // Each pair shows one cleaning rule. A closed *...* stage segment goes along with the space
  // after it, spaces before punctuation and inside parentheses go, and line breaks and tabs become
  // single spaces. An unclosed or trailing star stays, and so do underscores inside a word.
  const Case cases[] = {
      {"*Tavizo waves* Hi there!", "Hi there!"},
      {"Hello !", "Hello!"},
      {"Line one\nline two\r\n\tand three", "Line one line two and three"},
      {"Wait , what ? ( yes ) .", "Wait, what? (yes)."},
      {"An unclosed *note stays", "An unclosed *note stays"},
      {"Trailing star *", "Trailing star *"},
      {"snake_case_name works", "snake_case_name works"},
  };
  for (const auto& c : cases) {
    const auto out = run(c.in);
    EXPECT_EQ(out.reply, c.out) << c.in;
    EXPECT_EQ(out.emotion, "happy") << c.in;
    EXPECT_TRUE(out.remember) << c.in;
  }
  // A kept reply keeps the model's emotion even when that emotion is idle.
  EXPECT_EQ(run("I will be there for you", "en", "idle").emotion, "idle");
}

TEST_F(PostProcess, StageSegments) {
  EXPECT_EQ(ai::strip_delimited_stage_segments("my_nod_thing", '_'), "mything");
  // The space that followed the closing star stays here; the whole cleaning step in run trims it.
  EXPECT_EQ(ai::strip_delimited_stage_segments("*smiles* ok", '*'), " ok");
  // Two stars with nothing between them are not treated as a segment.
  EXPECT_EQ(ai::strip_delimited_stage_segments("** ok", '*'), "** ok");
  std::string long_stage = "*";
  for (int i = 0; i < 29; ++i) long_stage += "word ";
  long_stage += "smile*";
  // A starred span this long is left alone, so only short segments count as stage directions.
  EXPECT_EQ(ai::strip_delimited_stage_segments(long_stage + " hi", '*'), long_stage + " hi");
  EXPECT_EQ(ai::strip_delimited_stage_segments("*\"Assistant\" says* hi", '*'), " hi");
  // Case is lowered, punctuation and apostrophes are dropped, and runs of spaces collapse to one.
  EXPECT_EQ(ai::normalized_for_similarity("Hello,  World!!"), "hello world");
  EXPECT_EQ(ai::normalized_for_similarity("don't"), "dont");
}

TEST_F(PostProcess, EmptyRepeatedWrongLanguageAndMechanicalRepliesAreReplaced) {
  // Removing the stage segment leaves nothing, so the reply is replaced. The emotion then falls
  // back to the stats, and remember and memory are cleared.
  const auto empty = run("*smiles*");
  EXPECT_EQ(empty.reply, replacement());
  EXPECT_EQ(empty.emotion, "calm");  // the stats, even though the model said happy
  EXPECT_FALSE(empty.remember);
  EXPECT_FALSE(empty.memory);

  const std::vector history = {said("assistant", "Hi, friend! How are you?"), said("user", "hello")};
  // After normalizing, both texts read "hi friend how are you", so the reply counts as a repeat of
  // the last assistant message.
  const auto repeated = run("hi friend how are you", "en", "idle", history);
  EXPECT_EQ(repeated.reply, replacement("en", history));
  EXPECT_EQ(repeated.emotion, "calm");
  EXPECT_FALSE(repeated.remember);

  const std::string long_a = "This is a fairly long answer that goes on and on past the limit A";
  const std::string long_b = "This is a fairly long answer that goes on and on past the limit B";
  // The role in upper case still counts as an assistant message. The two long texts differ only in
  // their last letter and are still treated as a repeat.
  const std::vector long_history = {said("ASSISTANT", long_a)};
  EXPECT_EQ(run(long_b, "en", "happy", long_history).reply, replacement("en", long_history));

  struct Case {
    std::string language, reply;
    bool replaced;
  };
  // A reply in the wrong language is replaced unless it mixes in words of the configured language.
  // Stock mechanical phrasings in either language are replaced, while the same words split into
  // two sentences pass.
  const Case cases[] = {
      {"en", "Aku senang sekali!", true},
      {"en", "Aku senang, and you?", false},
      {"id", "Okay, I can help with that", true},
      {"id", "Oke, aku bisa bantu with that", false},
      {"en", "I hear you, that sounds hard.", true},
      {"en", "I hear you. That sounds hard.", false},
      {"en", "Sure, I got your message.", true},
      {"en", "We go on without derailing.", true},
      {"id", "Aku dengerin, ceritain aja.", true},
      {"id", "Oke, kita lanjut tanpa muter-muter.", true},
  };
  // Unlike the empty and repeated cases above, these replacements keep the model's emotion.
  for (const auto& c : cases) {
    const auto out = run(c.reply, c.language, "happy");
    // A replaced reply differs from its input, and only a kept reply keeps remember true.
    EXPECT_EQ(out.reply != c.reply, c.replaced) << c.reply << " -> " << out.reply;
    EXPECT_EQ(out.emotion, "happy") << c.reply;  // a chosen emotion stays
    EXPECT_EQ(out.remember, !c.replaced) << c.reply;
  }
}

TEST_F(PostProcess, ReplacementFamilies) {
  // The latest message picks the replacement family: praise gets a thank-you, sadness a hug, and a
  // bare "ok" a line that refers to earlier context.
  EXPECT_EQ(replacement("en", {}, "you are kind"),
            "Thanks for saying that, friend. You just made my little robot heart brighter.");
  EXPECT_EQ(replacement("id", {}, "kamu baik"), "Aww makasih, teman. Kamu bikin hati robotku jadi hangat.");
  EXPECT_NE(replacement("en", {}, "I am sad").find("Sending you a gentle virtual hug, friend."), std::string::npos);
  EXPECT_NE(replacement("en", {}, "ok").find("Nice, friend. I am still with your previous context"), std::string::npos);
  // With the clock fixed, the same inputs give the same replacement on every call.
  EXPECT_EQ(replacement("en", {}, "hello"), replacement("en", {}, "hello"));
}

}  // namespace
