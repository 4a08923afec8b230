#pragma once

// The release manifest the update server answers, and the checks made on the
// endpoint before anything is fetched.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace update {

inline constexpr const char* kInsecureEndpoint =
    "The configured updater endpoint must use a secure protocol like `https`.";
inline constexpr const char* kMissingUrl = "the `url` field was not set on the updater response";
inline constexpr const char* kMissingSignature = "the `signature` field was not set on the updater response";

// The platform keys this build looks for, most specific first.
std::vector<std::string> platform_keys();

struct Release {
  std::string version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;
  std::string platform;  // the key the download came from; empty for the top level
};

// Only https is spoken with the update server; anything else is refused with
// kInsecureEndpoint before a connection is made.
base::Status check_secure_url(std::string_view url);

// Reads the manifest: `version`, optional `notes` and `pub_date`, and `url`
// with `signature` either inside `platforms` under the first of the keys that
// is present, or at the top level when there is no `platforms` object.
base::Result<Release> parse_manifest(std::string_view json_text, const std::vector<std::string>& keys);

}  // namespace update
