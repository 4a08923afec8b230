#pragma once

#include <string>

namespace companion {

// One candidate line the companion may say, with the emotion (a mood id) its face shows.
struct LineVariant {
  std::string text;
  std::string emotion;
  bool operator==(const LineVariant&) const = default;
};

// One line the companion might say on its own; the mood is what the profile takes on.
struct ProactiveCandidate {
  std::string content;
  std::string emotion;
  std::string mood;
  bool operator==(const ProactiveCandidate&) const = default;
};

}  // namespace companion
