#pragma once

// Text helpers shared by the desktop-command parsers: phrase tests on a
// lower-cased copy, and cuts of the text as typed at the positions found there.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace abilities::desktop_text {

using Phrases = std::span<const std::string_view>;

// A lower-cased copy of a text that remembers where each character of the
// copy came from, so a position found in the copy maps back to a character
// boundary of the text as typed (a few letters change length when lower-cased).
class Lowered {
 public:
  explicit Lowered(std::string_view typed);

  const std::string& lower() const { return lower_; }
  std::string_view typed() const { return typed_; }

  // The typed position of the character that holds lowered byte `pos`
  // (rounded down to that character's start).
  std::size_t typed_floor(std::size_t pos) const;
  // The typed position just after every character that starts before `pos`
  // (rounded up, so a cut never falls inside a character).
  std::size_t typed_ceil(std::size_t pos) const;

  // The typed text after the lowered position `pos` / before it.
  std::string_view typed_after(std::size_t pos) const { return typed_.substr(typed_ceil(pos)); }
  std::string_view typed_before(std::size_t pos) const { return typed_.substr(0, typed_floor(pos)); }

 private:
  std::string_view typed_;
  std::string lower_;
  // For each character i (and a final sentinel): where it starts in each text.
  std::vector<std::size_t> lower_starts_;
  std::vector<std::size_t> typed_starts_;
};

// Pieces between runs of Unicode white space (no empty pieces).
std::vector<std::string_view> split_white(std::string_view s);

bool contains(std::string_view haystack, std::string_view phrase);
// True when `lower` contains at least one of the phrases.
bool contains_any(std::string_view lower, Phrases phrases);

// Removes every character of `set` (ASCII) from both ends.
std::string_view strip_chars(std::string_view s, std::string_view set);

// Strips both ends while `keep` says no for the (ASCII or not) byte at the end.
template <class Keep>
std::string_view strip_while_not(std::string_view s, Keep keep) {
  std::size_t b = 0, e = s.size();
  while (b < e && !keep(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && !keep(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool is_ascii_alnum(unsigned char c);
bool is_ascii_digit(unsigned char c);
bool all_ascii_digits(std::string_view s);

}  // namespace abilities::desktop_text
