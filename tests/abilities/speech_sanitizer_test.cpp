#include "abilities/speech_sanitizer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using abilities::sanitize_tts_input;

struct Case {
  std::string language, in, out;
};

TEST(SpeechSanitizer, WorkedExamples) {
  const Case cases[] = {
      {"id", "Gunakan bahasa Indonesia yang natural: Halo, apa kabar?", "Halo, apa kabar"},
      {"en", "Read this naturally - Good morning!", "Good morning"},
      {"en", "Hello world. How are you?", "Hello world. How are you"},
      {"en", "Version 2.5 is ready.", "Version 2. 5 is ready"},
      {"en", "Tavizo: Hi there!", "Hi there"},
      {"en", "**Tip:** drink water", "Tip: drink water"},
      {"en", "Try this:\n```bash\nnpm run build\n```\nthen rest.", "Try this: then rest"},
      {"en", "Look here ```rm -rf / and everything after it", "Look here"},
      {"en", "See http://localhost:8080/docs for more! Then relax.", "Then relax"},
      {"en", "Open src/app/main now.", "Open now"},
      {"en", "Run `npm install` first.", "Run first"},
      {"en", "npm run build", "I sent the technical details in chat."},
      {"en", "I use npm daily.", "I use npm daily"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_tts_input(c.in, c.language), c.out) << c.in;
}

TEST(SpeechSanitizer, ClosingLineByExactLanguageCode) {
  const std::string technical = "git push origin main && npm publish";
  EXPECT_EQ(sanitize_tts_input(technical, "en"), "I sent the technical details in chat.");
  for (const char* code : {"id", "EN", "en-US", "", "fr"}) {
    EXPECT_EQ(sanitize_tts_input(technical, code), "Detail teknisnya aku kirim di chat ya.") << code;
  }
  EXPECT_EQ(sanitize_tts_input("{}", "en"), "I sent the technical details in chat.");
}

TEST(SpeechSanitizer, ReadingInstructions) {
  const Case cases[] = {
      // The leading list depends on the exact code; "EN" takes the English list.
      {"EN", "Use natural English: Hi", "Hi"},
      {"id", "Use natural English: Hi", ": Hi"},  // removed as a stray instruction only: the ':' stays
      {"en", "speak in indonesian naturally: Halo", "speak in indonesian naturally: Halo"},
      {"id", "Speak in Indonesian naturally -: Halo", "Halo"},
      // Only the first occurrence of a stray instruction goes.
      {"en", "Hi, read this naturally, and read this naturally", "Hi, , and read this naturally"},
      // A lower case that is longer than the original (İ) does not shift the cut.
      {"en", "\u0130\u0130 read this naturally ok", "\u0130\u0130 ok"},
      // The Kelvin sign lower-cases to k: the whole sign goes with the phrase.
      {"en", "Oh, spea\u212A naturally in english please", "Oh, please"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_tts_input(c.in, c.language), c.out) << c.in;
}

TEST(SpeechSanitizer, SpeakerLabelsAreCaseSensitive) {
  EXPECT_EQ(sanitize_tts_input("ASSISTANT: Hello. assistant: there", "en"), "Hello. assistant: there");
  EXPECT_EQ(sanitize_tts_input("KESTO:Kesto:Halo", "id"), "Halo");
}

TEST(SpeechSanitizer, TechnicalSentences) {
  const Case cases[] = {
      {"en", "/control open notes. Fine", "Fine"},
      {"en", "Control: now. Fine", "Fine"},
      {"en", "Open x-coredata://abc please. Fine", "Fine"},
      {"en", "Use a => b here. Fine", "Fine"},
      {"en", "Use std::move here. Fine", "Fine"},
      {"en", "$ make all. Fine", "Fine"},
      {"en", "Cargo build now. Fine", "Fine"},  // command word after lower-casing
      {"en", "cargo. Fine", "cargo. Fine"},     // a command word needs its blank
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_tts_input(c.in, c.language), c.out) << c.in;
}

TEST(SpeechSanitizer, SymbolShareAboveOneInFourteenPointTwentyEight) {
  // 14 characters: 4 symbols is 0.2857 (dropped), 3 is 0.214 (kept).
  EXPECT_EQ(sanitize_tts_input("ab;cd;ef;gh;ij", "en"), "I sent the technical details in chat.");
  EXPECT_EQ(sanitize_tts_input("ab;cd;ef;ghxij", "en"), "ab;cd;ef;ghxij");
  // Shorter than 14 characters: never dropped by the share.
  EXPECT_EQ(sanitize_tts_input("a;b;c;d;e;f", "en"), "a;b;c;d;e;f");
  // Typographic quotes and emoji count as symbols; letters of any script do not.
  EXPECT_EQ(sanitize_tts_input("\u201cok\u201d \U0001F600\U0001F600\U0001F600 \u201cya\u201d ok", "en"),
            "I sent the technical details in chat.");
  EXPECT_EQ(sanitize_tts_input("Привет, как дела сегодня", "en"), "Привет, как дела сегодня");
}

TEST(SpeechSanitizer, WordFilter) {
  const Case cases[] = {
      {"en", "Mail me at dewi@example", "Mail me at dewi@example"},
      {"en", "Go to ~/notes now", "Go to now"},
      {"en", "A C:\\path here", "A here"},
      {"en", "ftp://host is old", "is old"},
      {"en", "Say \"hi\" and (wave)", "Say \"hi\" and (wave)"},
      {"en", "Punctuation ( alone stays", "Punctuation ( alone stays"},
      {"en", "One a/b slash stays", "One a/b slash stays"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_tts_input(c.in, c.language), c.out) << c.in;
}

TEST(SpeechSanitizer, WhiteSpaceIsFlattened) {
  EXPECT_EQ(sanitize_tts_input("Halo\tteman\r\nsemua\u00a0ya", "id"), "Halo teman semua ya");
  EXPECT_EQ(sanitize_tts_input("...!!!???", "id"), "Detail teknisnya aku kirim di chat ya.");
}

}  // namespace
