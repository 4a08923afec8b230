#pragma once

// The updater's own HTTPS transfers: the manifest into memory, the package
// into a file. Only https is spoken (redirects included), the peer and its
// host name are always verified against the system's certificate store, and
// every transfer has a size bound and the usual time limits.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace update {

struct FetchOptions {
  std::chrono::milliseconds connect{15'000};
  std::chrono::seconds low_speed_time{60};
  std::uint64_t max_manifest_bytes = 1u << 20;
  std::uint64_t max_package_bytes = 512ull << 20;
  // Total deadlines: the manifest as any other lookup; the package has long
  // enough for a slow line, but a peer that drips cannot hold it for ever.
  std::chrono::seconds manifest_total{60};
  std::chrono::seconds package_total{30 * 60};
#ifdef TAVIZO_UPDATE_TEST_TRUST
  // Test builds only: one more certificate authority to trust (the loopback
  // fake's). Release builds have no such setting.
  std::string test_ca_file;
#endif
};

struct Fetched {
  long status = 0;
  std::string body;
};

// A GET whose answer is kept in memory (up to max_manifest_bytes).
base::Result<Fetched> fetch_text(const std::string& url, const FetchOptions& options);

// A GET whose body is written to `fd` (a fresh temporary file). A status
// outside 2xx is an error and leaves whatever was written for the caller to
// remove.
base::Status download_to(const std::string& url, int fd, const FetchOptions& options);

}  // namespace update
