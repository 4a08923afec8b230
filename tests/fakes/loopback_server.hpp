#pragma once

// Loopback servers for tests of the real HTTP path. They listen on 127.0.0.1
// at a port the system picks and stop when destroyed.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fakes {

struct SeenPart {
  std::string name;
  std::string file_name;
  std::string content_type;
  std::string data;
};

struct SeenRequest {
  std::string method;
  std::string path;                                 // without the query
  std::string query;                                // the raw query text after "?", empty when none
  std::multimap<std::string, std::string> headers;  // names lower-cased
  std::string body;                                 // the bytes as received (empty for multipart forms)
  std::vector<SeenPart> parts;                      // a multipart form's parts, by name

  // The first header of that name (any case), or "".
  std::string header(const std::string& name) const;
};

struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::multimap<std::string, std::string> headers;
  // Sent with chunked transfer coding (no length is declared up front).
  bool chunked = false;
  // Above 0: chunked, one byte of the body every this many milliseconds, as
  // a peer that drips just above any low-speed floor.
  int drip_ms = 0;
};

// An HTTP server (cpp-httplib) answering every method and path through one
// handler, and keeping every request it saw.
class LoopbackServer {
 public:
  using Handler = std::function<Reply(const SeenRequest&)>;

  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:{port}"
  std::string base_url() const;
  std::vector<SeenRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

// A socket that listens and never accepts: the kernel completes the
// handshake, then nothing is ever read or sent, as with a stalled peer.
class StalledServer {
 public:
  StalledServer();
  ~StalledServer();
  StalledServer(const StalledServer&) = delete;
  StalledServer& operator=(const StalledServer&) = delete;

  int port() const { return port_; }
  std::string base_url() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback port with nothing listening on it (bound once, then released).
int closed_port();

}  // namespace fakes
