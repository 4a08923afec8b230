#include "text/text.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  Dewi  ", "Dewi"},
      {"\t\n\r\v\f x \n", "x"},
      {"\u00a0\u2003name\u3000", "name"},  // no-break space, em space, ideographic space
      {"\u0085a b\u2028\u2029", "a b"},    // NEL and the line/paragraph separators
      {"   ", ""},
      {"", ""},
      {"\u200bzero\u200b", "\u200bzero\u200b"},  // zero-width space is not White_Space
      {"a\u00a0b", "a\u00a0b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::trim(c.in), c.out) << c.in;
    EXPECT_EQ(text::is_blank(c.in), c.out.empty()) << c.in;
  }
}

// ASCII's white space, answered without the property look-up, is the
// property's: tab to carriage return and the space, and no other.
TEST(Trim, AsciiWhiteSpaceIsTheUnicodeProperty) {
  for (char32_t c = 0; c < 0x80; ++c) {
    EXPECT_EQ(text::is_white_space(c), u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0) << int(c);
  }
}

TEST(Trim, IllFormedBytesAreNotWhiteSpace) {
  const std::string s = " \xff \xc3 ";
  EXPECT_EQ(text::trim(s), "\xff \xc3");
  EXPECT_EQ(text::trim_start("\x80 "), "\x80 ");
  EXPECT_EQ(text::trim_end(" \xe2\x80"), " \xe2\x80");  // a truncated sequence stays whole
}

// A text ending in a plain ASCII character ends there however its earlier
// bytes group; one ending in white space or a non-ASCII byte is walked.
TEST(Trim, EndsInPlainAsciiOrNot) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\xe2\x80x", "\xe2\x80x"}, {"\xc3x", "\xc3x"}, {"a\u3000 b", "a\u3000 b"}, {"x\x1f", "x\x1f"}, {"x \t", "x"},
      {"x\xc3", "x\xc3"},         {"x\u3000", "x"},   {"\xe2\x80 ", "\xe2\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::trim_end(c.in), c.out) << c.in;
}

TEST(ToLower, FullUnicodeMapping) {
  EXPECT_EQ(text::to_lower("ROBOT_M2"), "robot_m2");
  EXPECT_EQ(text::to_lower("ÄÖÜ ÉÈ"), "äöü éè");
  EXPECT_EQ(text::to_lower("\u0130"), "i\u0307");  // capital I with dot: full mapping, two characters
  EXPECT_EQ(text::to_lower("ΟΔΟΣ"), "οδος");       // final sigma at the end of a word
  EXPECT_EQ(text::to_lower("ΣΑ"), "σα");
  EXPECT_EQ(text::trim_lower("  Calm "), "calm");
}

TEST(ToLower, IllFormedInputIsRepaired) {
  EXPECT_EQ(text::to_lower("A\xff"
                           "B"),
            "a\uFFFD"
            "b");
  EXPECT_EQ(text::to_lower("x\0Y"s), "x\0y"s);
}

// Plain ASCII takes a path of its own; it must lower-case as the full
// mapping does (checked by riding along with a character that needs ICU).
TEST(ToLower, PlainAsciiLowersAsTheFullMappingDoes) {
  std::string ascii;
  for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
  const std::string lowered = text::to_lower(ascii);
  EXPECT_EQ(text::to_lower(ascii + "\u00C9"), lowered + "\u00e9");
  EXPECT_EQ(lowered.size(), 0x80u);
  EXPECT_EQ(text::to_lower("Feed THE Robot 42!"), "feed the robot 42!");
  EXPECT_EQ(text::to_lower(""), "");
}

TEST(CharCount, CountsScalarValuesNotBytes) {
  EXPECT_EQ(text::char_count(""), 0u);
  EXPECT_EQ(text::char_count("abc"), 3u);
  EXPECT_EQ(text::char_count("é"), 1u);
  EXPECT_EQ(text::char_count("😀😀"), 2u);     // outside the BMP: one each, not two UTF-16 units
  EXPECT_EQ(text::char_count("e\u0301"), 2u);  // combining mark is its own scalar value
}

TEST(CharCount, IllFormedSequencesCountAsOneEach) {
  // Maximal subparts: a lone continuation byte, a truncated 3-byte lead, an
  // overlong lead, a surrogate encoding, a byte above F4.
  EXPECT_EQ(text::char_count("\x80"), 1u);
  EXPECT_EQ(text::char_count("\xe2\x82"), 1u);
  EXPECT_EQ(text::char_count("\xe2\x82z"), 2u);
  EXPECT_EQ(text::char_count("\xc0\xaf"), 2u);
  EXPECT_EQ(text::char_count("\xed\xa0\x80"), 3u);
  EXPECT_EQ(text::char_count("\xf5\x80"), 2u);
  EXPECT_EQ(text::char_count("\xf0\x9f\x98"), 1u);
}

TEST(Cut, NeverSplitsACharacter) {
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "😀";
  const auto cut = text::take_chars(fifty, 36);
  EXPECT_EQ(cut.size(), 36u * 4);
  EXPECT_EQ(text::char_count(cut), 36u);
  EXPECT_TRUE(text::is_valid_utf8(cut));

  EXPECT_EQ(text::take_chars("abc", 10), "abc");
  EXPECT_EQ(text::take_chars("abc", 0), "");
  EXPECT_EQ(text::take_chars("a\xe2\x82z", 2), "a\xe2\x82");  // an ill-formed subpart is kept whole
  EXPECT_EQ(text::char_slice("héllo wörld", 6, 3), "wör");
  EXPECT_EQ(text::char_slice("abc", 5, 3), "");
  EXPECT_EQ(text::byte_offset_of_char("é😀x", 2), 6u);
  EXPECT_EQ(text::trim_and_cut("   ñandú   ", 3), "ñan");
}

TEST(ReplaceAll, EveryOccurrenceLeftToRightWithoutOverlap) {
  struct Case {
    std::string_view s, from, to, out;
  };
  // Overlapping hits, a replacement holding the pattern, and an empty pattern.
  const Case cases[] = {
      {"a  b  c", "  ", " ", "a b c"},
      {"aaa", "aa", "b", "ba"},
      {"key key", "key", "[redacted]", "[redacted] [redacted]"},
      {"ab", "b", "bb", "abb"},
      {"\u201chi\u201d", "\u201c", "\"", "\"hi\u201d"},
      {"none", "x", "y", "none"},
      {"kept", "", "y", "kept"},
  };
  for (const Case& c : cases) EXPECT_EQ(text::replace_all(c.s, c.from, c.to), c.out) << c.s << " / " << c.from;
}

TEST(Utf8, ValidityAndRepair) {
  EXPECT_TRUE(text::is_valid_utf8("plain ASCII / ñ 😀"));
  EXPECT_FALSE(text::is_valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(text::is_valid_utf8("\xf4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(text::is_valid_utf8("\xe0\x80\x80"));      // overlong
  EXPECT_EQ(text::to_valid_utf8("a\xffz"), "a\uFFFDz");
  EXPECT_EQ(text::to_valid_utf8("\xe2\x82"), "\uFFFD");
  EXPECT_EQ(text::to_valid_utf8("\xc0\xaf"), "\uFFFD\uFFFD");

  const auto d = text::decode_at("😀", 0);
  EXPECT_TRUE(d.valid);
  EXPECT_EQ(d.code_point, U'\U0001F600');
  EXPECT_EQ(d.length, 4u);
}

}  // namespace

TEST(Utf16Length, CountsTheCodeUnitsAWebPageMakesOfTheText) {
  struct Case {
    std::string text;
    std::size_t units;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"caf\xC3\xA9", 4},        // é: one unit
      {"\xE2\x98\x95", 1},       // ☕: one unit
      {"\xF0\x9F\x99\x82!", 3},  // 🙂: a surrogate pair
      {std::string(1000, 'x') + "\xF0\x9F\x98\x80", 1002},
  };
  for (const auto& c : cases) EXPECT_EQ(text::utf16_length(c.text), c.units) << c.text;
}

TEST(Utf8CutBefore, NeverSplitsASequence) {
  const std::string s =
      "a\xF0\x9F\x99\x82"
      "b";                                                     // a, four bytes of 🙂, b
  const std::size_t expected[] = {0, 1, 1, 1, 1, 5, 6, 7, 8};  // past the end: where asked
  for (std::size_t at = 0; at < std::size(expected); ++at) EXPECT_EQ(text::utf8_cut_before(s, at), expected[at]) << at;
}
