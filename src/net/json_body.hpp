#pragma once

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "net/http_client.hpp"

namespace net {

// The response body read as JSON, or an error of kind `decode` carrying the
// reader's text.
base::Result<nlohmann::json> parse_json_body(const Response& response);

// Compact JSON with the keys of every object in ascending byte order (the
// order nlohmann::json keeps them in); ill-formed UTF-8 in strings is replaced.
std::string dump_sorted(const nlohmann::json& value);

}  // namespace net
