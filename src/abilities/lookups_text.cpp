/*
 * Lower-cases text for phrase matching and maps offsets back to the text as typed. ASCII is folded
 * byte by byte, and other characters go through ICU one code point at a time. LoweredText records,
 * for each byte of its copy, the original byte that the character began at, so an offset found in
 * the copy can be turned back into a cut of the original. collapse_white_space tidies the blanks
 * of what remains after such cuts.
 */
#include "abilities/lookups_text.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "text/text.hpp"

namespace abilities {

namespace {

bool is_ascii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The full lower case of one non-ASCII character, as UTF-8. Full lower-casing
// in the root locale is context-free except for the final sigma, which only
// chooses between two non-ASCII letters, so character by character is exact
// for every ASCII phrase this module looks for.
void append_lower_char(std::string& out, char32_t cp) {
  // Two UTF-16 units hold any single code point, because one above the Basic Multilingual Plane
  // takes a surrogate pair.
  UChar src[2];
  int32_t src_len = 0;
  UBool error = false;
  U16_APPEND(src, src_len, 2, static_cast<UChar32>(cp), error);
  UChar dest[8];
  UErrorCode status = U_ZERO_ERROR;
  // The empty locale name selects the root locale. Eight units leave room for a lower case longer
  // than its source, as with "İ", which lowers to two code points.
  const int32_t n = u_strToLower(dest, 8, src, src_len, "", &status);
  if (U_FAILURE(status) || error) {
    out += "\xEF\xBF\xBD";
    return;
  }
  char utf8[32];
  int32_t utf8_len = 0;
  UErrorCode status2 = U_ZERO_ERROR;
  u_strToUTF8(utf8, sizeof utf8, &utf8_len, dest, n, &status2);
  if (U_FAILURE(status2)) {
    out += "\xEF\xBF\xBD";
    return;
  }
  out.append(utf8, static_cast<std::size_t>(utf8_len));
}

}  // namespace

std::string lower_text(std::string_view s) {
  // Text with any byte of 0x80 or above takes the full Unicode path. Pure ASCII only needs A–Z
  // shifted, so "Play X" becomes "play x".
  if (!is_ascii(s)) return text::to_lower(s);
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

LoweredText::LoweredText(std::string_view original) {
  lower_.reserve(original.size());
  map_.reserve(original.size() + 1);
  // Invariant: map_ ends up with one entry per byte of lower_, plus one for its end.
  for (std::size_t pos = 0; pos < original.size();) {
    const unsigned char b = static_cast<unsigned char>(original[pos]);
    if (b < 0x80) {
      map_.push_back(pos);
      lower_ += ascii_lower(static_cast<char>(b));
      ++pos;
      continue;
    }
    const text::Decoded d = text::decode_at(original, pos);
    if (d.valid) {
      append_lower_char(lower_, d.code_point);
    } else {
      lower_ += "\xEF\xBF\xBD";
    }
    // The first byte of this character's lower case maps to the character's original start, and
    // the resize fills the rest with npos. For "İ" at offset 0 (two bytes, lower case three), map_
    // gets 0, npos, npos, and the closing entry adds 2. A match ending at copy offset 3 then maps
    // to 2, while one ending at 1 has no original offset.
    map_.push_back(pos);
    map_.resize(lower_.size(), std::string::npos);
    pos += d.length;
  }
  // The end entry lets a match that runs to the end of the copy map to original.size().
  map_.push_back(original.size());
}

std::optional<std::size_t> LoweredText::original_offset(std::size_t pos) const {
  // npos marks an offset inside one character's lower case. Cutting there would split that
  // character, so callers skip such a match.
  if (pos >= map_.size() || map_[pos] == std::string::npos) return std::nullopt;
  return map_[pos];
}

std::size_t LoweredText::original_floor(std::size_t pos) const {
  // An offset past the end of the copy clamps to the end of the original.
  if (pos >= map_.size()) return map_.back();
  while (map_[pos] == std::string::npos) --pos;  // map_[0] is always set
  return map_[pos];
}

std::size_t LoweredText::original_ceil(std::size_t pos) const {
  if (pos >= map_.size()) return map_.back();
  while (map_[pos] == std::string::npos) ++pos;  // the end is always set
  return map_[pos];
}

std::string collapse_white_space(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  bool pending_blank = false;
  while (pos < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[pos]);
    std::size_t len = 1;
    bool space = false;
    if (b < 0x80) {
      space = b == ' ' || (b >= 0x09 && b <= 0x0D);
    } else {
      const text::Decoded d = text::decode_at(s, pos);
      len = d.length;
      // Bytes that fail to decode count as text and are copied unchanged.
      space = d.valid && text::is_white_space(d.code_point);
    }
    if (space) {
      // A blank is owed only once something has been written, so leading white space vanishes.
      // Trailing white space never gets its blank because nothing follows it, so "  a \t b  "
      // gives "a b".
      pending_blank = !out.empty();
    } else {
      if (pending_blank) out += ' ';
      pending_blank = false;
      out.append(s.substr(pos, len));
    }
    pos += len;
  }
  return out;
}

}  // namespace abilities
