#include "desktop/plugins.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include <fstream>
#include <sstream>
#include <system_error>

#include "desktop/bridge.hpp"

namespace desktop {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

std::expected<std::string, std::string> text_arg(std::string_view command, const json& args, std::string_view key) {
  if (!args.is_object() || !args.contains(key))
    return std::unexpected(
        invalid_args(command, key, "command " + std::string(command) + " missing required key " + std::string(key)));
  const auto& value = args.at(std::string(key));
  if (!value.is_string())
    return std::unexpected(
        invalid_args(command, key, std::string("invalid type: ") + value.type_name() + ", expected a string"));
  return value.get<std::string>();
}

std::string base64_encode(std::string_view bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

namespace {

std::string os_error(int err) {
  return std::generic_category().message(err);
}

std::expected<std::string, std::string> read_all(const fs::path& path) {
  // Non-blocking open and a regular-file check: a FIFO or a device in a
  // dropped folder must not hang the reader or stream forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected("failed to open file " + path.string() + ": " + os_error(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool directory = S_ISDIR(info.st_mode);
    ::close(fd);
    return std::unexpected("failed to read file " + path.string() +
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
      return std::unexpected("failed to read file " + path.string() + ": " + os_error(err));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

std::expected<void, std::string> write_atomically(const fs::path& path, std::string_view text) {
  const auto failed = [&](int err) {
    return std::unexpected("failed to write file " + path.string() + (err ? ": " + os_error(err) : std::string()));
  };
  const fs::path temp =
      path.parent_path() / ("." + path.filename().string() + ".tavizo-" + random_token().substr(0, 12));
  // A fresh file of our own: never an existing one, never through a link.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return failed(errno);
  int err = 0;
  // A file that is replaced keeps its permissions.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);
  for (size_t done = 0; done < text.size() && err == 0;) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0)
      err = errno;
    else
      done += static_cast<size_t>(put);
  }
  // On disk before it takes the target's name, so a crash leaves the old file or the new one.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return failed(err);
  }
  return {};
}

std::string lossy_utf8(std::string_view bytes) {
  // Reuse the JSON writer's replacement of ill-formed sequences.
  return json::parse(json_string(bytes)).get<std::string>();
}

}  // namespace

PluginResult fs_operation(const FsScope& scope, std::string_view operation, const json& args) {
  const std::string command = "plugin:fs|" + std::string(operation);
  auto raw = text_arg(command, args, "path");
  if (!raw) return std::unexpected(raw.error());
  // Only the save target may be changed; everything granted may be read.
  const bool writes = operation == "write_text_file" || operation == "mkdir";
  auto path = scope.check(*raw, writes ? FsAccess::write : FsAccess::read);
  if (!path) return std::unexpected(path.error());

  if (operation == "read_file") {
    auto bytes = read_all(*path);
    if (!bytes) return std::unexpected(bytes.error());
    return base64_encode(*bytes);
  }
  if (operation == "read_text_file") {
    auto bytes = read_all(*path);
    if (!bytes) return std::unexpected(bytes.error());
    return lossy_utf8(*bytes);
  }
  if (operation == "read_text_file_lines" || operation == "read_text_file_lines_next") {
    auto bytes = read_all(*path);
    if (!bytes) return std::unexpected(bytes.error());
    json lines = json::array();
    std::string_view rest = *bytes;
    while (!rest.empty()) {
      const auto nl = rest.find('\n');
      auto line = rest.substr(0, nl);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(lossy_utf8(line));
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    return lines;
  }
  if (operation == "exists") {
    std::error_code ec;
    return fs::exists(*path, ec);
  }
  if (operation == "read_dir") {
    std::error_code ec;
    json entries = json::array();
    for (auto it = fs::directory_iterator(*path, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code e2;
      entries.push_back({{"name", lossy_utf8(it->path().filename().string())},
                         {"isDirectory", it->is_directory(e2)},
                         {"isFile", it->is_regular_file(e2)},
                         {"isSymlink", it->is_symlink(e2)}});
    }
    if (ec) return std::unexpected("failed to read directory " + path->string() + ": " + ec.message());
    return entries;
  }
  if (operation == "mkdir") {
    std::error_code ec;
    const auto flag = args.find("recursive");
    const bool recursive = flag != args.end() && flag->is_boolean() && flag->get<bool>();
    if (recursive)
      fs::create_directories(*path, ec);
    else
      fs::create_directory(*path, ec);
    if (ec) return std::unexpected("failed to create directory " + path->string() + ": " + ec.message());
    return nullptr;
  }
  if (operation == "write_text_file") {
    auto contents = text_arg(command, args, "contents");
    if (!contents) return std::unexpected(contents.error());
    if (auto written = write_atomically(*path, *contents); !written) return std::unexpected(written.error());
    return nullptr;
  }
  return std::unexpected(command + " is not supported by this shell");
}

fs::path Autostart::entry() const {
  return config_dir / "autostart" / "tavizo.desktop";
}

namespace {

// Quotes one argument of an Exec line of a desktop entry. The quoting rule
// comes first; the value then goes through the string escapes of the file
// format, so a backslash ends up as four and a line break cannot end the line.
std::string exec_quote(const std::string& arg) {
  std::string quoted = "\"";
  for (const char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (const char c : quoted) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::expected<void, std::string> Autostart::enable() const {
  std::error_code ec;
  fs::create_directories(entry().parent_path(), ec);
  if (ec) return std::unexpected("failed to enable autostart: " + ec.message());
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=Tavizo\n"
      "Comment=Tavizo desktop companion\n"
      "Exec=" +
      exec_quote(executable.string()) +
      "\n"
      "Terminal=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  if (auto written = write_atomically(entry(), text); !written)
    return std::unexpected("failed to enable autostart: " + written.error());
  return {};
}

std::expected<void, std::string> Autostart::disable() const {
  std::error_code ec;
  fs::remove(entry(), ec);
  if (ec) return std::unexpected("failed to disable autostart: " + ec.message());
  return {};
}

bool Autostart::is_enabled() const {
  auto text = read_all(entry());
  if (!text) return false;
  // A user who switched the entry off in the desktop's settings keeps it off.
  return text->find("\nHidden=true") == std::string::npos &&
         text->find("\nX-GNOME-Autostart-enabled=false") == std::string::npos;
}

PluginResult autostart_operation(const Autostart& autostart, std::string_view operation) {
  if (operation == "enable") {
    if (auto ok = autostart.enable(); !ok) return std::unexpected(ok.error());
    return nullptr;
  }
  if (operation == "disable") {
    if (auto ok = autostart.disable(); !ok) return std::unexpected(ok.error());
    return nullptr;
  }
  if (operation == "is_enabled") return autostart.is_enabled();
  return std::unexpected("plugin:autostart|" + std::string(operation) + " is not supported by this shell");
}

PluginResult updater_operation(const std::vector<std::string>& endpoints, std::string_view) {
  for (const auto& endpoint : endpoints) {
    std::string scheme = endpoint.substr(0, endpoint.find(':'));
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (endpoint.find("://") == std::string::npos || scheme != "https")
      return std::unexpected(kUpdaterInsecureEndpoint);
  }
  return std::unexpected(kUpdaterUnavailable);
}

PluginResult path_operation(std::string_view operation, const json& args) {
  const std::string command = "plugin:path|" + std::string(operation);
  if (operation == "join") {
    if (!args.is_object() || !args.contains("paths") || !args["paths"].is_array())
      return std::unexpected(invalid_args(command, "paths", "command " + command + " missing required key paths"));
    fs::path joined;
    for (const auto& part : args["paths"]) {
      if (!part.is_string()) return std::unexpected(invalid_args(command, "paths", "expected a list of strings"));
      joined /= part.get<std::string>();
    }
    return joined.lexically_normal().string();
  }
  auto raw = text_arg(command, args, "path");
  if (!raw) return std::unexpected(raw.error());
  const fs::path path(*raw);
  if (operation == "normalize") return path.lexically_normal().string();
  if (operation == "is_absolute") return path.is_absolute();
  if (operation == "dirname") return path.parent_path().string();
  if (operation == "basename") return path.filename().string();
  if (operation == "extname") {
    const auto ext = path.extension().string();
    return ext.empty() ? std::string() : ext.substr(1);
  }
  return std::unexpected(command + " is not supported by this shell");
}

}  // namespace desktop
