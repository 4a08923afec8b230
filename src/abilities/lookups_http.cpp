/*
 * Builds the lookups' User-Agent through net::user_agent and the decode error lookups report when
 * a JSON reply has the wrong shape.
 */
#include "abilities/lookups_http.hpp"

#include <fmt/format.h>

#include "net/http_client.hpp"

namespace abilities {

std::string lookup_user_agent(std::string_view home_page) {
  return net::user_agent(home_page);
}

base::Error decode_error(std::string_view reason) {
  return base::Error(base::ErrorKind::decode, fmt::format("error decoding response body: {}", reason));
}

}  // namespace abilities
