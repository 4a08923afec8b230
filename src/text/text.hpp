#pragma once

// Unicode helpers on UTF-8 text. Every function accepts any byte string:
// an ill-formed sequence counts as one character (U+FFFD) wherever characters
// are counted, is never white space, and is never split by a cut.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// One decoded character: its code point (U+FFFD for an ill-formed sequence),
// how many bytes it takes, and whether those bytes were well-formed UTF-8.
struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool valid = false;
};

// Decodes the character that starts at byte `pos` (pos < s.size()).
// Ill-formed input yields one maximal ill-formed subpart as one character.
Decoded decode_at(std::string_view s, std::size_t pos);

// Appends the UTF-8 form of a code point (which is not a surrogate).
void append_utf8(std::string& out, char32_t c);

bool is_valid_utf8(std::string_view s);
// The text with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view s);
// The length of well-formed UTF-8 text in UTF-16 code units: the length of
// the string a web page makes of it.
std::size_t utf16_length(std::string_view utf8);
// The largest cut of `s` at or before `at` that splits no UTF-8 sequence
// (at most three bytes back; `at` itself when it is past the end).
std::size_t utf8_cut_before(std::string_view s, std::size_t at);

// Unicode White_Space property.
bool is_white_space(char32_t c);

// Removes White_Space characters at both ends; the result views `s`.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
// True when nothing is left after trim.
bool is_blank(std::string_view s);

// Full Unicode lower-casing (root locale, final-sigma rule included).
// Ill-formed input is repaired to U+FFFD first.
std::string to_lower(std::string_view s);
// trim, then to_lower.
std::string trim_lower(std::string_view s);

// Number of characters (Unicode scalar values).
std::size_t char_count(std::string_view s);
// Byte offset at which character number `n` starts (s.size() when s has at
// most n characters).
std::size_t byte_offset_of_char(std::string_view s, std::size_t n);
// The first n characters of s; never splits a character. Views `s`.
std::string_view take_chars(std::string_view s, std::size_t n);
// Characters [from, from + count) of s. Views `s`.
std::string_view char_slice(std::string_view s, std::size_t from, std::size_t count);

// Trims, then keeps the first `max_chars` characters; nothing left -> "".
std::string trim_and_cut(std::string_view s, std::size_t max_chars);

// Every occurrence of `from`, left to right and not overlapping, replaced by
// `to` (an empty `from` changes nothing).
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

}  // namespace text
