#pragma once

// The companion speaks Indonesian and English. Every line table holds both
// texts of a line side by side in one row, Indonesian first, so a table is
// read the same way everywhere and a language is chosen in one place.

#include <string_view>

namespace text {

struct Bilingual {
  std::string_view id;
  std::string_view en;

  // English only when asked for; Indonesian is the companion's first language.
  constexpr std::string_view in(bool english) const { return english ? en : id; }
  bool operator==(const Bilingual&) const = default;
};

// A table row with the emotion (a mood id) the companion's face shows with it.
struct EmotionLine {
  std::string_view emotion;
  Bilingual text;
};

}  // namespace text
