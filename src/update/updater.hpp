#pragma once

// The self-updater: asks the update server's release manifest whether a newer
// version exists, downloads its package to a temporary file, verifies the
// minisign signature against the built-in key and only then replaces the
// program file in one rename. Nothing is run through a shell.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "update/fetch.hpp"

namespace update {

struct Settings {
  std::vector<std::string> endpoints;  // manifest addresses, tried in order
  std::string pubkey;                  // Base64 of the minisign public key file
  std::string current_version;         // the running program's version
  std::filesystem::path executable;    // the program file an install replaces
  std::vector<std::string> platforms;  // manifest platform keys; empty: platform_keys()
  FetchOptions fetch;
};

struct Update {
  std::string version;
  std::string current_version;
  std::string notes;
  std::string pub_date;
  std::string url;
  std::string signature;
  std::string platform;
};

// The offered release when its version is semver-greater than the running
// one; nothing when it is not (or the server answers 204 No Content).
base::Result<std::optional<Update>> check(const Settings& settings);

// Downloads, verifies and installs the update; answers the installed path.
// On any failure the program file is left exactly as it was and every
// temporary file is removed.
base::Result<std::filesystem::path> download_and_install(const Settings& settings, const Update& update);

// The program's own file, as the kernel names it; once the file has been
// replaced the kernel's name carries " (deleted)", which is dropped so that a
// restart starts the new program, not the old image.
std::filesystem::path running_executable();

// Starts `program` in place of this process with `argv` (argv[0] included).
// The product passes execv; tests record the call. Returns only on failure.
using Exec = std::function<int(const std::string& program, const std::vector<std::string>& argv)>;
base::Status restart_into(const std::filesystem::path& program, const std::vector<std::string>& argv, const Exec& exec);

// What the signature vouches for: its trusted comment must name the offered
// version, as a `version:1.2.3` field or, without one, inside the name of its
// `file:` field (between separators: "tavizo_1.2.3_x86_64.tar.gz"), and that
// version must be above the running one. Otherwise a genuinely signed older
// release could be offered under a higher number.
base::Status check_signed_version(std::string_view trusted_comment, std::string_view offered, std::string_view current);

// The executable bytes inside a package: the package itself when it is an ELF
// program, or the regular file named `name` inside a gzip-compressed tar.
base::Result<std::string> executable_from_package(std::string_view package, const std::string& name);

}  // namespace update
