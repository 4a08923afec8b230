#include "text/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool in(unsigned char b, unsigned char lo, unsigned char hi) {
  return b >= lo && b <= hi;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

Decoded decode_at(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return {kReplacement, 0, false};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1, true};

  // Allowed range of the second byte and the total length, per lead byte
  // (the well-formed table of the Unicode standard).
  unsigned char lo = 0x80, hi = 0xBF;
  std::size_t need = 0;
  char32_t cp = 0;
  if (in(b0, 0xC2, 0xDF)) {
    need = 2;
    cp = b0 & 0x1F;
  } else if (in(b0, 0xE0, 0xEF)) {
    need = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (in(b0, 0xF0, 0xF4)) {
    need = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  for (std::size_t i = 1; i < need; ++i) {
    if (pos + i >= s.size()) return {kReplacement, i, false};
    const unsigned char b = byte(i);
    const bool ok = i == 1 ? in(b, lo, hi) : in(b, 0x80, 0xBF);
    if (!ok) return {kReplacement, i, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need, true};
}

std::size_t utf16_length(std::string_view utf8) {
  // Every byte but a continuation byte starts a code point; a four-byte one
  // is a surrogate pair. No branches: the loop becomes vector code, and a
  // backup is tens of MiB.
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    units += static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
  }
  return units;
}

std::size_t utf8_cut_before(std::string_view s, std::size_t at) {
  if (at >= s.size()) return at;
  for (int back = 0; at > 0 && back < 3 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80; ++back) --at;
  return at;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    // Runs of ASCII (most of a backup's text) eight bytes at a time.
    std::uint64_t word;
    while (pos + 8 <= s.size() && (std::memcpy(&word, s.data() + pos, 8), (word & 0x8080808080808080ull) == 0))
      pos += 8;
    if (pos == s.size()) break;
    const Decoded d = decode_at(s, pos);
    if (!d.valid) return false;
    pos += d.length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const Decoded d = decode_at(s, pos);
    if (d.valid) {
      out.append(s.substr(pos, d.length));
    } else {
      append_utf8(out, kReplacement);
    }
    pos += d.length;
  }
  return out;
}

bool is_white_space(char32_t c) {
  // ASCII's white space is tab to carriage return and the space; most texts
  // start and end in ASCII, and the property look-up costs far more.
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

std::string_view trim_start(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const Decoded d = decode_at(s, pos);
    if (!d.valid || !is_white_space(d.code_point)) break;
    pos += d.length;
  }
  return s.substr(pos);
}

std::string_view trim_end(std::string_view s) {
  // Text that ends in a plain ASCII character that is not white space is
  // already trimmed (no sequence can take an ASCII byte in), so the walk
  // below, one property look-up per character, is not needed.
  if (!s.empty() && static_cast<unsigned char>(s.back()) < 0x80 &&
      !is_white_space(static_cast<unsigned char>(s.back()))) {
    return s;
  }
  // Walk forward so that ill-formed bytes are grouped exactly as decode_at
  // groups them; remember where the trailing run of white space began.
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const Decoded d = decode_at(s, pos);
    pos += d.length;
    if (!d.valid || !is_white_space(d.code_point)) end = pos;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) {
  return trim_end(trim_start(s));
}

bool is_blank(std::string_view s) {
  return trim_start(s).empty();
}

namespace {

std::string lower_piece(std::string_view s) {
  const icu::UnicodeString wide =
      icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  icu::UnicodeString lowered = wide;
  lowered.toLower(icu::Locale::getRoot());
  std::string out;
  lowered.toUTF8String(out);
  return out;
}

}  // namespace

std::string to_lower(std::string_view s) {
  // Plain ASCII lower-cases the same without ICU (no root-locale mapping
  // touches it but A-Z), and most texts here are ASCII.
  if (std::ranges::all_of(s, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  // ICU strings are indexed by int32_t: very long texts go through in pieces
  // that end on a character boundary.
  constexpr std::size_t kPiece = std::size_t{1} << 26;
  if (s.size() <= kPiece) return lower_piece(s);
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t end = std::min(s.size(), pos + kPiece);
    while (end < s.size() && end > pos + kPiece - 4 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    out += lower_piece(s.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

std::string trim_lower(std::string_view s) {
  return to_lower(trim(s));
}

std::size_t char_count(std::string_view s) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < s.size(); ++count) pos += decode_at(s, pos).length;
  return count;
}

std::size_t byte_offset_of_char(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < n && pos < s.size(); ++i) pos += decode_at(s, pos).length;
  return pos;
}

std::string_view take_chars(std::string_view s, std::size_t n) {
  return s.substr(0, byte_offset_of_char(s, n));
}

std::string_view char_slice(std::string_view s, std::size_t from, std::size_t count) {
  const std::size_t begin = byte_offset_of_char(s, from);
  const std::string_view rest = s.substr(begin);
  return take_chars(rest, count);
}

std::string trim_and_cut(std::string_view s, std::size_t max_chars) {
  return std::string(take_chars(trim(s), max_chars));
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit = s.find(from); hit != std::string_view::npos; hit = s.find(from, pos)) {
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

}  // namespace text
