#pragma once

#include "net/http_client.hpp"

namespace net {

// The real client: one libcurl easy handle per call, so a client may be used
// from several threads at once. TLS peers and host names are always verified,
// only http and https are spoken, and nothing is printed.
class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(Limits limits = {});
  base::Result<Response> send(const Request& request) override;

 private:
  Limits limits_;
};

}  // namespace net
