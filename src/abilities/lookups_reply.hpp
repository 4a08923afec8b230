#pragma once

#include <optional>
#include <string>

namespace abilities {

// The line a lookup ability answers a chat message with (stored as built), and
// the warning record that goes to the log when the lookup failed.
struct LookupReply {
  std::string text;
  std::string emotion;
  std::optional<std::string> warning;

  bool operator==(const LookupReply&) const = default;
};

}  // namespace abilities
