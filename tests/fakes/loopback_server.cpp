#include "fakes/loopback_server.hpp"

#include <algorithm>
#include <memory>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace fakes {

namespace {

// Goes through unsigned char because tolower on a negative char is undefined. Header names are
// stored lowercased, which makes header() case-insensitive.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A TCP socket bound to 127.0.0.1 at a port the system picks.
int bind_loopback(int& port) {
  // SOCK_CLOEXEC keeps the descriptor out of any child process the test starts.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname then reads back the port it chose.
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    throw std::runtime_error("bind failed");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

// Lowercases the requested name to match the stored keys, and returns an empty string when there
// is no such header.
std::string SeenRequest::header(const std::string& name) const {
  const auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

struct LoopbackServer::Impl {
  httplib::Server server;
  std::thread thread;
  // Mutable so the const requests() can lock it.
  mutable std::mutex mutex;
  std::vector<SeenRequest> seen;
};

// The handler lambda captures this, so the object must outlive the server thread, which the
// destructor guarantees by joining it.
LoopbackServer::LoopbackServer(Handler handler) : impl_(std::make_unique<Impl>()) {
  auto serve = [this, handler](const httplib::Request& req, httplib::Response& res) {
    SeenRequest seen;
    seen.method = req.method;
    seen.path = req.path;
    // The query is cut from the raw target after '?', while req.path already excludes it.
    if (const auto q = req.target.find('?'); q != std::string::npos) seen.query = req.target.substr(q + 1);
    for (const auto& [name, value] : req.headers) seen.headers.emplace(lower(name), value);
    seen.body = req.body;
    for (const auto& [name, file] : req.files)
      seen.parts.push_back({file.name, file.filename, file.content_type, file.content});
    {
      // The request is recorded before the handler runs, so requests() shows it even while the
      // handler is still working.
      std::lock_guard lock(impl_->mutex);
      impl_->seen.push_back(seen);
    }
    const Reply reply = handler(seen);
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    // Without chunking or drip, the body is sent whole with a declared length.
    if (!reply.chunked && reply.drip_ms <= 0) return res.set_content(reply.body, reply.content_type);
    // The provider runs after serve returns, so the body is held by a shared_ptr the provider
    // owns.
    auto body = std::make_shared<std::string>(reply.body);
    const int drip_ms = reply.drip_ms;
    // Called repeatedly with the count of bytes already sent, and ends the stream once the offset
    // reaches the body's size.
    res.set_chunked_content_provider(reply.content_type, [body, drip_ms](size_t offset, httplib::DataSink& sink) {
      if (offset >= body->size()) {
        sink.done();
        return true;
      }
      if (drip_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(drip_ms));
      // Drip sends 1 byte per call after the sleep. Otherwise up to 64 KiB is sent per call, so a
      // 100 KiB body goes as 64 KiB, then 36 KiB, then done.
      const size_t n = drip_ms > 0 ? 1 : std::min<size_t>(64 * 1024, body->size() - offset);
      // A client that went away ends the provider.
      return sink.is_writable() && sink.write(body->data() + offset, n);
    });
  };
  // One regex that matches every path, so the single handler serves all routes.
  const std::string any = R"(.*)";
  impl_->server.Get(any, serve);
  impl_->server.Post(any, serve);
  impl_->server.Put(any, serve);
  impl_->server.Delete(any, serve);
  impl_->server.Patch(any, serve);
  // Binding before the thread starts means port_ and base_url() are valid as soon as the
  // constructor returns.
  port_ = impl_->server.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("loopback server could not bind");
  // listen_after_bind blocks, serving requests until stop() is called.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() only reaches a server that is already running.
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
  // Stopping makes listen_after_bind return, so the join that follows cannot hang.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string LoopbackServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

// Returns a copy taken under the lock, since the server thread may append at the same time.
std::vector<SeenRequest> LoopbackServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->seen;
}

StalledServer::StalledServer() {
  // The kernel completes handshakes into the backlog of 8, but accept is never called.
  fd_ = bind_loopback(port_);
  if (::listen(fd_, 8) != 0) {
    ::close(fd_);
    throw std::runtime_error("listen failed");
  }
}

StalledServer::~StalledServer() {
  if (fd_ >= 0) ::close(fd_);
}

std::string StalledServer::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

// Binding lets the kernel pick a free loopback port; closing it leaves that port with nothing
// listening.
int closed_port() {
  int port = 0;
  const int fd = bind_loopback(port);
  ::close(fd);
  return port;
}

}  // namespace fakes
