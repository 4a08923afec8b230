/*
 * Handles the page's fs, autostart, updater and path plugin calls, each as a function that takes
 * an operation name and JSON arguments and returns either a JSON value or an error string.
 * fs_operation reads the required "path" through text_arg and checks it against the FsScope, with
 * write access only for mkdir and write_text_file. It then dispatches on the operation name; file
 * contents always come from read_all, which reads the whole file into memory. Autostart writes,
 * removes and inspects one desktop entry under config_dir/autostart. updater_operation only vets
 * endpoint schemes before refusing, and path_operation works on path text alone without touching
 * the disk.
 */
#include "desktop/plugins.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include <fstream>
#include <sstream>
#include <system_error>

#include "base/files.hpp"
#include "desktop/bridge.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace desktop {

namespace fs = std::filesystem;
using json = nlohmann::json;

// For example command "plugin:fs|read_file", key "path" and reason "x" give "invalid args `path`
// for command `plugin:fs|read_file`: x".
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

std::expected<std::string, std::string> text_arg(std::string_view command, const json& args, std::string_view key) {
  // Arguments that are not an object, such as null or an array, are reported as a missing key
  // rather than as a wrong type.
  if (!args.is_object() || !args.contains(key))
    return std::unexpected(
        invalid_args(command, key, "command " + std::string(command) + " missing required key " + std::string(key)));
  // at() needs a std::string, so the string_view key is converted; the contains() check above
  // means it cannot throw for a missing key.
  const auto& value = args.at(std::string(key));
  if (!value.is_string())
    return std::unexpected(
        invalid_args(command, key, std::string("invalid type: ") + value.type_name() + ", expected a string"));
  return value.get<std::string>();
}

namespace {

// Uses the generic category, so the text is the portable strerror-style message for the errno
// value.
std::string os_error(int err) {
  return std::generic_category().message(err);
}

// Returns the file's bytes unchanged, with nothing decoded; the whole file is held in memory at
// once.
std::expected<std::string, std::string> read_all(const fs::path& path) {
  // Non-blocking open and a regular-file check: a FIFO or a device in a
  // dropped folder must not hang the reader or stream forever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected("failed to open file " + path.string() + ": " + os_error(errno));
  // Zero-initialised so that when fstat fails st_mode is 0, S_ISDIR is false, and the error reads
  // "it is not a regular file".
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool directory = S_ISDIR(info.st_mode);
    ::close(fd);
    return std::unexpected("failed to read file " + path.string() +
                           (directory ? ": it is a directory" : ": it is not a regular file"));
  }
  std::string bytes;
  // st_size is only a capacity hint; the loop below reads until end of file, so a file that grows
  // or shrinks while being read still yields the bytes actually read.
  bytes.reserve(static_cast<size_t>(info.st_size));
  // A 64 KiB stack buffer, appended to the result chunk by chunk.
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried rather than reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // errno is saved before close(), which may overwrite it.
      const int err = errno;
      ::close(fd);
      return std::unexpected("failed to read file " + path.string() + ": " + os_error(err));
    }
    // A zero-byte read is end of file and the only normal exit from the loop.
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

PluginResult fs_operation(const FsScope& scope, std::string_view operation, const json& args) {
  // The full command name is used in every argument and error message, e.g. "plugin:fs|mkdir".
  const std::string command = "plugin:fs|" + std::string(operation);
  auto raw = text_arg(command, args, "path");
  if (!raw) return std::unexpected(raw.error());
  // Only the save target may be changed; everything granted may be read.
  const bool writes = operation == "write_text_file" || operation == "mkdir";
  // The path is checked before the operation is matched, so even an unsupported operation needs an
  // in-scope "path" and fails on it first.
  auto path = scope.check(*raw, writes ? FsAccess::write : FsAccess::read);
  if (!path) return std::unexpected(path.error());

  if (operation == "read_file") {
    auto bytes = read_all(*path);
    if (!bytes) return std::unexpected(bytes.error());
    // Base64 lets arbitrary binary bytes travel as a JSON string.
    return text::base64_encode(*bytes);
  }
  if (operation == "read_text_file") {
    auto bytes = read_all(*path);
    if (!bytes) return std::unexpected(bytes.error());
    return text::to_valid_utf8(*bytes);
  }
  // Both line operations return the whole file as one array; the "next" variant does not page
  // through it.
  if (operation == "read_text_file_lines" || operation == "read_text_file_lines_next") {
    auto bytes = read_all(*path);
    if (!bytes) return std::unexpected(bytes.error());
    json lines = json::array();
    std::string_view rest = *bytes;
    // Splitting example: "a\r\nb\n" gives ["a","b"], "a\n\nb" gives ["a","","b"], and an empty
    // file gives []. A trailing newline leaves rest empty, so it adds no empty last line.
    while (!rest.empty()) {
      const auto nl = rest.find('\n');
      auto line = rest.substr(0, nl);
      // Only one carriage return directly before the newline is dropped, so CRLF files read like
      // LF files.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(text::to_valid_utf8(line));
      // The last line without a newline ends the loop here, since remove_prefix(npos + 1) would be
      // meaningless.
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    return lines;
  }
  if (operation == "exists") {
    std::error_code ec;
    // With the error_code overload, a path whose status cannot be read reports false instead of
    // throwing.
    return fs::exists(*path, ec);
  }
  if (operation == "read_dir") {
    std::error_code ec;
    json entries = json::array();
    // The loop stops on the first error from opening the directory or from advancing it; that
    // error is reported below.
    for (auto it = fs::directory_iterator(*path, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      // e2 is shared by the three type queries and never checked; a failed query just yields false
      // for that flag.
      std::error_code e2;
      entries.push_back({{"name", text::to_valid_utf8(it->path().filename().string())},
                         {"isDirectory", it->is_directory(e2)},
                         {"isFile", it->is_regular_file(e2)},
                         {"isSymlink", it->is_symlink(e2)}});
    }
    // On an error the entries collected so far are discarded and only the error is returned.
    if (ec) return std::unexpected("failed to read directory " + path->string() + ": " + ec.message());
    return entries;
  }
  if (operation == "mkdir") {
    std::error_code ec;
    const auto flag = args.find("recursive");
    // "recursive" is optional; a missing or non-boolean value means a single-level create.
    const bool recursive = flag != args.end() && flag->is_boolean() && flag->get<bool>();
    // Neither call treats an already existing directory as an error, so mkdir on an existing
    // folder succeeds.
    if (recursive)
      fs::create_directories(*path, ec);
    else
      fs::create_directory(*path, ec);
    if (ec) return std::unexpected("failed to create directory " + path->string() + ": " + ec.message());
    // A null JSON result signals success with no value.
    return nullptr;
  }
  if (operation == "write_text_file") {
    // "contents" is read only after the scope check, so a forbidden path is reported before a
    // missing contents key.
    auto contents = text_arg(command, args, "contents");
    if (!contents) return std::unexpected(contents.error());
    if (auto written = base::write_file_atomically(*path, *contents); !written)
      return std::unexpected(written.error().text);
    return nullptr;
  }
  // Reached only for a path that passed the read check, since unknown operations are checked with
  // read access.
  return std::unexpected(command + " is not supported by this shell");
}

// A fixed file name, so enable, disable and is_enabled all act on the same single entry.
fs::path Autostart::entry() const {
  return config_dir / "autostart" / "tavizo.desktop";
}

namespace {

// Quotes one argument of an Exec line of a desktop entry. The quoting rule
// comes first; the value then goes through the string escapes of the file
// format, so a backslash ends up as four and a line break cannot end the line.
std::string exec_quote(const std::string& arg) {
  // First pass: wraps the value in double quotes, backslash-escapes the four characters special
  // inside them, and doubles % so it is not read as a field code. For example $HOME becomes
  // \$HOME, then \\$HOME after the second pass.
  std::string quoted = "\"";
  for (const char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  // Second pass: applies the key-file string escapes to the whole quoted value, including the
  // backslashes added by the first pass.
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
  // The autostart folder is created first, because the atomic write needs its parent to exist.
  fs::create_directories(entry().parent_path(), ec);
  if (ec) return std::unexpected("failed to enable autostart: " + ec.message());
  // The text starts with a group line, so every key after it follows a newline; is_enabled relies
  // on this when it searches for "\nHidden=true".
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
  // The entry is rewritten in full, so enabling also drops any Hidden or
  // X-GNOME-Autostart-enabled=false line the user had added.
  if (auto written = base::write_file_atomically(entry(), text); !written)
    return std::unexpected("failed to enable autostart: " + written.error().text);
  return {};
}

std::expected<void, std::string> Autostart::disable() const {
  std::error_code ec;
  // fs::remove reports no error for a file that does not exist, so disabling twice succeeds.
  fs::remove(entry(), ec);
  if (ec) return std::unexpected("failed to disable autostart: " + ec.message());
  return {};
}

bool Autostart::is_enabled() const {
  // A missing or unreadable entry counts as disabled.
  auto text = read_all(entry());
  if (!text) return false;
  // A user who switched the entry off in the desktop's settings keeps it off.
  return text->find("\nHidden=true") == std::string::npos &&
         text->find("\nX-GNOME-Autostart-enabled=false") == std::string::npos;
}

// enable and disable reply null on success; is_enabled replies with a boolean.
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

// The operation name is ignored: every call fails, either as insecure or as unavailable.
PluginResult updater_operation(const std::vector<std::string>& endpoints, std::string_view) {
  for (const auto& endpoint : endpoints) {
    // Takes the text before the first colon; with no colon, find returns npos and the whole string
    // becomes the scheme, which then fails.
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
    // operator/= follows std::filesystem rules: an absolute part replaces everything joined before
    // it.
    for (const auto& part : args["paths"]) {
      if (!part.is_string()) return std::unexpected(invalid_args(command, "paths", "expected a list of strings"));
      joined /= part.get<std::string>();
    }
    // Normalisation is purely textual: ["a","../b","c"] joins to "a/../b/c" and returns "b/c",
    // without checking that anything exists.
    return joined.lexically_normal().string();
  }
  auto raw = text_arg(command, args, "path");
  if (!raw) return std::unexpected(raw.error());
  const fs::path path(*raw);
  if (operation == "normalize") return path.lexically_normal().string();
  if (operation == "is_absolute") return path.is_absolute();
  // For "/a/b/" the parent is "/a/b" and the basename is empty, because std::filesystem sees an
  // empty file name after a trailing slash.
  if (operation == "dirname") return path.parent_path().string();
  if (operation == "basename") return path.filename().string();
  if (operation == "extname") {
    // extension() keeps the dot and returns nothing for a name like ".bashrc"; "a.tar.gz" gives
    // ".gz".
    const auto ext = path.extension().string();
    // Drops the leading dot, so "a.tar.gz" yields "gz" and a name without an extension yields "".
    return ext.empty() ? std::string() : ext.substr(1);
  }
  return std::unexpected(command + " is not supported by this shell");
}

}  // namespace desktop
