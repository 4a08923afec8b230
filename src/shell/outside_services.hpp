#pragma once

// How the commands reach the outside services: the HTTP client every request
// goes through, where each service lives, and the maker's home page that the
// lookups name in their User-Agent. One set for the process; tests put a fake
// client and loopback hosts in its place.

#include <memory>
#include <string>

#include "net/http_client.hpp"
#include "net/service_hosts.hpp"

namespace shell {

struct OutsideServices {
  std::shared_ptr<net::HttpClient> http;
  net::ServiceHosts hosts;
  std::string home_page;
};

// The libcurl client, the hosts of the real environment and the home page,
// unless something else was set.
OutsideServices outside_services();

// Replaces the set (tests); returns the previous one.
OutsideServices set_outside_services(OutsideServices services);

// Sets a replacement while it lives and puts the previous set back after.
class ScopedOutsideServices {
 public:
  explicit ScopedOutsideServices(OutsideServices services) : previous_(set_outside_services(std::move(services))) {}
  ~ScopedOutsideServices() { set_outside_services(std::move(previous_)); }
  ScopedOutsideServices(const ScopedOutsideServices&) = delete;
  ScopedOutsideServices& operator=(const ScopedOutsideServices&) = delete;

 private:
  OutsideServices previous_;
};

}  // namespace shell
