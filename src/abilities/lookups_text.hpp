#pragma once

// Text helpers shared by the lookup detectors and the speech sanitiser: a
// lower-cased copy that remembers where each of its characters came from, so
// that a phrase found in the copy is cut from the text as typed on that text's
// own character boundaries (full lower-casing can change lengths: "İ" is two
// bytes, its lower case three).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace abilities {

// Full Unicode lower case of `s` (as text::to_lower), with an ASCII fast path.
std::string lower_text(std::string_view s);

class LoweredText {
 public:
  explicit LoweredText(std::string_view original);

  const std::string& lower() const { return lower_; }
  // The byte offset in the original text that corresponds to byte offset `pos`
  // of the lower-cased copy, or nothing when `pos` falls inside the lower case
  // of one original character.
  std::optional<std::size_t> original_offset(std::size_t pos) const;
  // For a stretch of the copy that begins or ends inside the lower case of one
  // character: floor gives that character's start, ceil its end, so the
  // stretch takes the whole character. Boundaries map exactly.
  std::size_t original_floor(std::size_t pos) const;
  std::size_t original_ceil(std::size_t pos) const;

 private:
  std::string lower_;
  // For every byte offset of lower_ (and its end): the original offset, or npos.
  std::vector<std::size_t> map_;
};

// Splits at runs of Unicode white space and joins the non-empty pieces with
// single blanks.
std::string collapse_white_space(std::string_view s);

}  // namespace abilities
