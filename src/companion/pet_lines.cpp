#include "companion/pet_lines.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "text/text.hpp"

namespace companion {

uint64_t fnv1a64(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : bytes) {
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
  for (size_t i = first; i < recent.size(); ++i) recent_keys.insert(text::trim_lower(recent[i]));

  if (recent_keys.empty() || !recent_keys.contains(text::trim_lower(variants[i0].text))) {
    return variants[i0];
  }
  std::vector<size_t> fresh;
  for (size_t i = 0; i < variants.size(); ++i) {
    if (!recent_keys.contains(text::trim_lower(variants[i].text))) fresh.push_back(i);
  }
  if (!fresh.empty()) return variants[fresh[(seed >> 11) % fresh.size()]];
  return variants[(i0 + 1 + ((seed >> 7) % (n - 1))) % n];
}

}  // namespace companion
