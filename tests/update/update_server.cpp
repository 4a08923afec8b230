/*
 * Test fixtures for the updater. run spawns a tool without a shell and waits for it, and
 * SigningKey drives minisign for keys and signatures. UpdateServer makes a self-signed certificate
 * with openssl and answers from a path table over HTTPS on a loopback port, in a background
 * thread. The answers and the list of requested paths share one mutex, so tests may call serve and
 * seen while the server thread handles requests.
 */
#include "update_server.hpp"

#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "text/base64.hpp"

// The process environment, passed on so that the spawned tools inherit it.
extern char** environ;

namespace update_test {

namespace fs = std::filesystem;

int run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The tools' chatter stays out of the test log; stdin is empty so nothing can prompt.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp searches PATH for args[0]. A nonzero rc means no process started, and this is
  // answered as -1.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // Waits again only when interrupted by a signal.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that did not exit normally, for example one killed by a signal, also answers -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "tavizo-update-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern then holds the folder it made.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

SigningKey::SigningKey(const fs::path& dir, const std::string& name)
    : secret(dir / (name + ".key")), public_file(dir / (name + ".pub")) {
  // -W makes the secret key without a password, so signing never prompts; -f overwrites an
  // existing pair.
  if (run({"minisign", "-G", "-W", "-f", "-p", public_file.string(), "-s", secret.string()}) != 0)
    throw std::runtime_error("minisign -G failed");
}

std::string SigningKey::config_pubkey() const {
  return text::base64_encode(read_file(public_file));
}

std::string SigningKey::sign(const fs::path& file, const std::string& trusted_comment) const {
  const fs::path sig = file.string() + ".minisig";
  if (run({"minisign", "-S", "-s", secret.string(), "-m", file.string(), "-x", sig.string(), "-t", trusted_comment}) !=
      0)
    throw std::runtime_error("minisign -S failed");
  return read_file(sig);
}

// The handler and the thread hold this Impl's raw address, which stays fixed while impl_ owns it.
struct UpdateServer::Impl {
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  mutable std::mutex mutex;
  std::map<std::string, Served> answers;
  std::vector<std::string> seen;
};

UpdateServer::UpdateServer(const fs::path& dir)
    : impl_(std::make_unique<Impl>()), cert_(dir / "server.crt"), key_(dir / "server.key") {
  if (run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
           key_.string(), "-out", cert_.string(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
           "subjectAltName=IP:127.0.0.1"}) != 0)
    throw std::runtime_error("openssl req failed");
  impl_->server = std::make_unique<httplib::SSLServer>(cert_.c_str(), key_.c_str());
  if (!impl_->server->is_valid()) throw std::runtime_error("the TLS server could not load its certificate");
  Impl* impl = impl_.get();
  // Every GET path reaches this handler. It records the path, then answers the served entry, or
  // 404 when none is set.
  impl_->server->Get(".*", [impl](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(impl->mutex);
    impl->seen.push_back(req.path);
    const auto it = impl->answers.find(req.path);
    if (it == impl->answers.end()) {
      res.status = 404;
      return;
    }
    res.status = it->second.status;
    res.set_content(it->second.body, it->second.content_type.c_str());
  });
  // Binds before the thread starts, so port_ is known when the constructor returns.
  port_ = impl_->server->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("no loopback port");
  impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
}

UpdateServer::~UpdateServer() {
  // Stopping first lets listen_after_bind return, so the join below can finish.
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void UpdateServer::serve(const std::string& path, Served answer) {
  std::lock_guard lock(impl_->mutex);
  // A later serve for the same path replaces the earlier answer.
  impl_->answers[path] = std::move(answer);
}

std::string UpdateServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> UpdateServer::seen() const {
  std::lock_guard lock(impl_->mutex);
  // Answers a copy taken under the lock.
  return impl_->seen;
}

}  // namespace update_test
