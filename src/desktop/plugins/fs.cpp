#include "desktop/plugins/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/files.hpp"
#include "desktop/core.hpp"
#include "desktop/plugins/args.hpp"
#include "desktop/plugins/plugin.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace desktop {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

base::Result<std::string> read_all(const fs::path& path) {
  const auto failed = [&](std::string what) { return base::fail(base::ErrorKind::io, std::move(what)); };
  // Non-blocking open and a regular-file check: a FIFO or a device in a
  // dropped folder must not hang the reader or stream forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return failed("failed to open file " + path.string() + ": " + std::generic_category().message(errno));
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool directory = S_ISDIR(info.st_mode);
    ::close(fd);
    return failed("failed to read file " + path.string() +
                  (directory ? ": it is a directory" : ": it is not a regular file"));
  }
  std::string bytes;
  bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int err = errno;
      ::close(fd);
      return failed("failed to read file " + path.string() + ": " + std::generic_category().message(err));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

struct FsRequest {
  const fs::path& path;  // resolved and inside the scope
  const std::string& command;
  const json& args;
};

using FsOperation = base::Result<json> (*)(const FsRequest& request);

struct FsEntry {
  FsAccess access;  // only the save target may be changed; everything granted may be read
  FsOperation run;
};

base::Result<json> read_file(const FsRequest& r) {
  return text::base64_encode(TRY(read_all(r.path)));
}

base::Result<json> read_text_file(const FsRequest& r) {
  return text::to_valid_utf8(TRY(read_all(r.path)));
}

base::Result<json> read_text_file_lines(const FsRequest& r) {
  const std::string bytes = TRY(read_all(r.path));
  json lines = json::array();
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    auto line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(text::to_valid_utf8(line));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return lines;
}

base::Result<json> exists(const FsRequest& r) {
  std::error_code ec;
  return fs::exists(r.path, ec);
}

base::Result<json> read_dir(const FsRequest& r) {
  std::error_code ec;
  json entries = json::array();
  for (auto it = fs::directory_iterator(r.path, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code e2;
    entries.push_back({{"name", text::to_valid_utf8(it->path().filename().string())},
                       {"isDirectory", it->is_directory(e2)},
                       {"isFile", it->is_regular_file(e2)},
                       {"isSymlink", it->is_symlink(e2)}});
  }
  if (ec) return base::fail(base::ErrorKind::io, "failed to read directory " + r.path.string() + ": " + ec.message());
  return entries;
}

base::Result<json> make_dir(const FsRequest& r) {
  std::error_code ec;
  if (flag_or_false(r.args, "recursive"))
    fs::create_directories(r.path, ec);
  else
    fs::create_directory(r.path, ec);
  if (ec) return base::fail(base::ErrorKind::io, "failed to create directory " + r.path.string() + ": " + ec.message());
  return nullptr;
}

base::Result<json> write_text_file(const FsRequest& r) {
  const std::string contents = TRY(text_arg(r.command, r.args, "contents"));
  // What the page saves holds the user's chats and memories (a backup): a
  // new file is the user's alone, as the store is.
  TRY(base::write_file_atomically(r.path, contents, 0600));
  return nullptr;
}

constexpr OperationEntry<FsEntry> kFsOperations[] = {
    {"read_file", {FsAccess::read, read_file}},
    {"read_text_file", {FsAccess::read, read_text_file}},
    {"read_text_file_lines", {FsAccess::read, read_text_file_lines}},
    {"read_text_file_lines_next", {FsAccess::read, read_text_file_lines}},
    {"exists", {FsAccess::read, exists}},
    {"read_dir", {FsAccess::read, read_dir}},
    {"mkdir", {FsAccess::write, make_dir}},
    {"write_text_file", {FsAccess::write, write_text_file}},
};

}  // namespace

base::Result<json> fs_operation(const FsScope& scope, std::string_view operation, const json& args) {
  const std::string command = "plugin:fs|" + std::string(operation);
  const std::string raw = TRY(text_arg(command, args, "path"));
  const FsEntry* entry = find_operation<FsEntry>(kFsOperations, operation);
  // The path is checked first, so an unknown operation on a path outside the
  // scope says no more than "forbidden path".
  const fs::path path = TRY(scope.check(raw, entry ? entry->access : FsAccess::read));
  if (!entry) return base::fail(base::ErrorKind::invalid, command + " is not supported by this shell");
  return entry->run(FsRequest{path, command, args});
}

void fs_plugin(AppCore& core, const PluginCall& call) {
  // Files can be large: read and write them on the file pool, never on the
  // main thread. The job holds the scope, not the app.
  core.file_pool->post([scope = core.fs_scope, call] {
    try {
      call.settle(fs_operation(*scope, call.operation, call.args));
    } catch (const std::exception& error) {
      call.reject(call.key + " failed: " + error.what());
    }
  });
}

}  // namespace desktop
