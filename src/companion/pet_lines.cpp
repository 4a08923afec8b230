#include "companion/pet_lines.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

namespace companion {

namespace {

// Trimmed (Unicode white space) and fully lower-cased form used to compare lines.
std::string line_key(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t start = 0;
  int32_t end = u.length();
  while (start < end) {
    const UChar32 c = u.char32At(start);
    if (!u_isUWhiteSpace(c)) break;
    start += U16_LENGTH(c);
  }
  while (end > start) {
    const int32_t prev = u.moveIndex32(end, -1);
    if (!u_isUWhiteSpace(u.char32At(prev))) break;
    end = prev;
  }
  icu::UnicodeString trimmed(u, start, end - start);
  trimmed.toLower(icu::Locale::getRoot());
  std::string out;
  trimmed.toUTF8String(out);
  return out;
}

}  // namespace

uint64_t fnv1a64(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string format_eta(std::string_view language, uint32_t seconds) {
  const bool en = language == "en";
  if (seconds == 0) return en ? "a moment" : "sebentar";
  if (seconds <= 60) return en ? "1 minute" : "1 menit";
  const uint64_t minutes = (static_cast<uint64_t>(seconds) + 59) / 60;
  return en ? fmt::format("{} minutes", minutes) : fmt::format("{} menit", minutes);
}

LineVariant pick_non_repeating_variant(const std::vector<LineVariant>& variants,
                                       const std::vector<std::string>& recent, uint64_t seed) {
  const uint64_t n = variants.size();
  if (n == 0) return LineVariant{"", "calm"};
  const uint64_t i0 = seed % n;
  if (n == 1) return variants[0];

  std::unordered_set<std::string> recent_keys;
  const size_t first = recent.size() > 6 ? recent.size() - 6 : 0;
  for (size_t i = first; i < recent.size(); ++i) recent_keys.insert(line_key(recent[i]));

  if (recent_keys.empty() || !recent_keys.contains(line_key(variants[i0].text))) {
    return variants[i0];
  }
  std::vector<size_t> fresh;
  for (size_t i = 0; i < variants.size(); ++i) {
    if (!recent_keys.contains(line_key(variants[i].text))) fresh.push_back(i);
  }
  if (!fresh.empty()) return variants[fresh[(seed >> 11) % fresh.size()]];
  return variants[(i0 + 1 + ((seed >> 7) % (n - 1))) % n];
}

}  // namespace companion
