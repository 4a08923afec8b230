/*
 * Keeps one process-wide set of outside services behind a mutex. outside_services returns a copy
 * and builds the real set on first use; set_outside_services swaps the set. A caller's copy shares
 * the client, which stays alive even if the set is replaced meanwhile.
 */
#include "shell/outside_services.hpp"

#include <mutex>
#include <optional>

#include "abilities/lookups_http.hpp"
#include "net/curl_http_client.hpp"

namespace shell {

namespace {

std::mutex& services_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<OutsideServices>& current() {
  static std::optional<OutsideServices> services;
  return services;
}

}  // namespace

OutsideServices outside_services() {
  std::lock_guard lock(services_mutex());
  auto& services = current();
  if (!services) {
    services = OutsideServices{std::make_shared<net::CurlHttpClient>(), net::service_hosts(),
                               std::string(abilities::kDefaultHomePage)};
  }
  return *services;
}

OutsideServices set_outside_services(OutsideServices services) {
  std::lock_guard lock(services_mutex());
  auto& slot = current();
  // With nothing set yet, the previous set is an empty one, and restoring it puts the real set
  // back.
  OutsideServices previous = slot.value_or(OutsideServices{});
  if (services.http) {
    slot = std::move(services);
  } else {
    slot.reset();  // an empty set means the real one again
  }
  return previous;
}

}  // namespace shell
