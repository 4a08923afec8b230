#pragma once

// What the lookups and the speech requests share: query strings, the status
// texts of error messages, reading a JSON reply.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "net/http_client.hpp"

namespace abilities {

// The lookups' User-Agent: "Tavizo/1.0 (+{home page})".
std::string lookup_user_agent(std::string_view home_page);

// The maker's home page named in the lookups' User-Agent (a setting of the
// lookup services; this is its value when nobody sets one).
inline constexpr std::string_view kDefaultHomePage = "https://tavizo.app";

// application/x-www-form-urlencoded, as an HTML form encodes it: letters,
// digits and "*-._" stay, a blank becomes "+", every other byte "%XX".
std::string form_encode(std::string_view value);
std::string form_query(const std::vector<std::pair<std::string_view, std::string_view>>& fields);

// "403 Forbidden"; a code without a standard phrase gives "<unknown status code>".
std::string status_text(long status);

bool is_success(long status);

// The reply body as JSON, or an error of kind `decode`.
base::Result<nlohmann::json> parse_json_body(const net::Response& response);
// The decoding error text for a reply that is JSON but not of the expected form.
base::Error decode_error(std::string_view reason);

}  // namespace abilities
