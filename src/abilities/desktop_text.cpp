/*
 * Lowered decodes the typed text once, builds a lower-cased copy, and records where each character
 * starts in both texts. typed_floor and typed_ceil binary-search those tables to map a position
 * found in the copy back to a character boundary of the typed text. The remaining helpers split on
 * Unicode white space, test for phrases, strip ends and test ASCII digits for the parsers.
 */
#include "abilities/desktop_text.hpp"

#include <algorithm>

#include "text/text.hpp"

namespace abilities::desktop_text {

Lowered::Lowered(std::string_view typed) : typed_(typed) {
  lower_.reserve(typed.size());
  lower_starts_.reserve(typed.size() + 1);
  typed_starts_.reserve(typed.size() + 1);
  // Each character adds one entry to both tables, and the entries go up in the same order, which
  // the binary searches below rely on.
  for (std::size_t pos = 0; pos < typed.size();) {
    const text::Decoded d = text::decode_at(typed, pos);
    lower_starts_.push_back(lower_.size());
    typed_starts_.push_back(pos);
    const unsigned char b = static_cast<unsigned char>(typed[pos]);
    if (b < 0x80) {
      lower_ += static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
    } else {
      // One character at a time keeps the map exact; only the final-sigma
      // rule is lost, and no phrase we look for holds a sigma.
      lower_ += text::to_lower(typed.substr(pos, d.length));
    }
    pos += d.length;
  }
  // The sentinel maps the end of the lowered copy to the end of the typed text.
  lower_starts_.push_back(lower_.size());
  typed_starts_.push_back(typed.size());
}

std::size_t Lowered::typed_floor(std::size_t pos) const {
  // The last character that starts at or before pos.
  const auto it = std::upper_bound(lower_starts_.begin(), lower_starts_.end(), pos);
  // upper_bound minus one gives the character that holds pos. With lower starts {0,1,4,5} and
  // typed starts {0,1,3,4}, pos 2 gives index 1 and typed position 1, while typed_ceil(2) gives
  // index 2 and typed position 3.
  const std::size_t i = static_cast<std::size_t>(it - lower_starts_.begin()) - 1;
  return typed_starts_[i];
}

std::size_t Lowered::typed_ceil(std::size_t pos) const {
  // The first character boundary at or after pos.
  const auto it = std::lower_bound(lower_starts_.begin(), lower_starts_.end(), pos);
  // A position past the sentinel maps to the end of the typed text.
  if (it == lower_starts_.end()) return typed_.size();
  return typed_starts_[static_cast<std::size_t>(it - lower_starts_.begin())];
}

std::vector<std::string_view> split_white(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  for (std::size_t pos = 0; pos < s.size();) {
    const text::Decoded d = text::decode_at(s, pos);
    // An invalid sequence counts as not white, so it stays inside a piece.
    const bool white = d.valid && text::is_white_space(d.code_point);
    if (white) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += d.length;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

bool contains(std::string_view haystack, std::string_view phrase) {
  return haystack.find(phrase) != std::string_view::npos;
}

bool contains_any(std::string_view lower, Phrases phrases) {
  return std::any_of(phrases.begin(), phrases.end(), [&](std::string_view p) { return contains(lower, p); });
}

std::string_view strip_chars(std::string_view s, std::string_view set) {
  const std::size_t b = s.find_first_not_of(set);
  // When every character belongs to the set, the result is an empty view at the end of s.
  if (b == std::string_view::npos) return s.substr(s.size());
  const std::size_t e = s.find_last_not_of(set);
  return s.substr(b, e - b + 1);
}

bool is_ascii_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

bool is_ascii_alnum(unsigned char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool all_ascii_digits(std::string_view s) {
  // An empty string does not count as all digits.
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return is_ascii_digit(static_cast<unsigned char>(c)); });
}

}  // namespace abilities::desktop_text
