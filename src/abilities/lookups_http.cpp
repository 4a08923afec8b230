#include "abilities/lookups_http.hpp"

#include <fmt/format.h>

namespace abilities {

std::string lookup_user_agent(std::string_view home_page) {
  return fmt::format("Tavizo/1.0 (+{})", home_page);
}

base::Error decode_error(std::string_view reason) {
  return base::Error(base::ErrorKind::decode, fmt::format("error decoding response body: {}", reason));
}

}  // namespace abilities
