#pragma once

// A loopback HTTPS update server for the updater's tests: a self-signed
// certificate for 127.0.0.1 made at test time with the openssl tool, packages
// signed with Debian's minisign under test keys made at test time too.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace update_test {

// Runs a program from an argument vector (no shell) and answers its exit code.
int run(const std::vector<std::string>& argv);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A scratch folder removed when destroyed.
struct ScratchDir {
  ScratchDir();
  ~ScratchDir();
  std::filesystem::path path;
};

// A minisign key pair made with `minisign -G`.
struct SigningKey {
  SigningKey(const std::filesystem::path& dir, const std::string& name);
  std::filesystem::path secret;
  std::filesystem::path public_file;
  // Base64 of the public key file, as the configuration holds it.
  std::string config_pubkey() const;
  // The .minisig text for `file`, signed with the trusted comment.
  std::string sign(const std::filesystem::path& file, const std::string& trusted_comment) const;
};

struct Served {
  int status = 200;
  std::string body;
  std::string content_type = "application/octet-stream";
};

class UpdateServer {
 public:
  explicit UpdateServer(const std::filesystem::path& dir);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  void serve(const std::string& path, Served answer);
  std::string url(const std::string& path) const;  // https://127.0.0.1:{port}{path}
  std::filesystem::path ca_file() const { return cert_; }
  std::vector<std::string> seen() const;  // paths requested, in order

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path cert_;
  std::filesystem::path key_;
  int port_ = 0;
};

}  // namespace update_test
