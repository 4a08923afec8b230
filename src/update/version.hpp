#pragma once

// Semantic versions as the release manifest and the package carry them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; build metadata is dropped
};

// "1.2.3", "1.2.3-beta.2", "1.2.3+build"; a leading "v" is allowed. Numbers
// have no leading zeros; anything else is refused.
std::optional<Version> parse_version(std::string_view text);

// Precedence: numbers first, then a pre-release is lower than its release,
// identifiers compared one by one (numeric below alphanumeric).
int compare(const Version& a, const Version& b);

}  // namespace update
