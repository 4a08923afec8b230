#pragma once

// What the lookups share beyond the HTTP layer.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "net/http_client.hpp"

namespace abilities {

// The maker's home page named in the lookups' User-Agent (a setting of the
// lookup services; this is its value when nobody sets one).
inline constexpr std::string_view kDefaultHomePage = net::kDefaultHomePage;

// The lookups' User-Agent: "Tavizo/1.0 (+{home page})".
std::string lookup_user_agent(std::string_view home_page);

// The decoding error for a reply that is JSON but not of the expected form.
base::Error decode_error(std::string_view reason);

}  // namespace abilities
