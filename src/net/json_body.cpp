/*
 * Turns a response's text body into JSON, with parse exceptions becoming decode errors, and writes
 * JSON back out compactly.
 */
#include "net/json_body.hpp"

namespace net {

base::Result<nlohmann::json> parse_json_body(const Response& response) {
  try {
    return nlohmann::json::parse(response.body);
  } catch (const nlohmann::json::exception& e) {
    return base::fail(base::ErrorKind::decode, std::string("error decoding response body: ") + e.what());
  }
}

std::string dump_sorted(const nlohmann::json& value) {
  // Indent -1 gives a single line; the false flag keeps non-ASCII as UTF-8 rather than escapes.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace net
