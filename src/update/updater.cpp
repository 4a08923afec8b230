/*
 * Implements the self-updater. `check` fetches each configured manifest in turn and turns the
 * first usable release that is newer than the running version into an `Update`.
 * `download_and_install` vets the signature's trusted comment before any download, writes the
 * package to a temporary file beside the program, verifies the whole package, takes the executable
 * out of it and swaps it in with one rename. `check_signed_version` ties the signed comment to the
 * offered version, and `executable_from_package` accepts either a bare ELF file or a
 * gzip-compressed tar.
 */
#include "update/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "update/manifest.hpp"
#include "update/minisign.hpp"
#include "update/version.hpp"

namespace update {

namespace fs = std::filesystem;
using base::ErrorKind;

namespace {

std::string os_error(int err) {
  return std::strerror(err);
}

// A temporary file beside the target, so the final rename stays on one file
// system; removed again unless released.
class TempFile {
 public:
  static base::Result<TempFile> create(const fs::path& beside, const std::string& tag) {
    // mkostemp fills in the six X's in place, so `pattern` then names the created file; for target
    // /opt/app/prog with tag "new" the pattern is /opt/app/.prog.new-XXXXXX.
    std::string pattern = (beside.parent_path() / ("." + beside.filename().string() + "." + tag + "-XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
      return base::fail(ErrorKind::io, "failed to install update: cannot create a file in " +
                                           beside.parent_path().string() + ": " + os_error(errno));
    TempFile file;
    file.fd_ = fd;
    file.path_ = pattern;
    return file;
  }
  TempFile() = default;
  // Swapping with a freshly default object (descriptor -1, empty path) leaves the moved-from
  // object owning nothing, so its destructor neither closes nor removes anything.
  TempFile(TempFile&& other) noexcept { *this = std::move(other); }
  TempFile& operator=(TempFile&& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(path_, other.path_);
    return *this;
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  // The descriptor is forgotten before it is closed, so the destructor never closes it a second
  // time, even when this close fails; the file itself is still removed unless released.
  base::Status close() {
    const int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) return base::fail(ErrorKind::io, "failed to install update: " + os_error(errno));
    return {};
  }
  // Called once the rename has made this path the installed program, which the destructor must
  // then leave in place.
  void release() { path_.clear(); }

 private:
  int fd_ = -1;
  fs::path path_;
};

base::Result<std::string> read_back(int fd) {
  // Writing has moved the offset, so the file is rewound before it is read from its first byte.
  if (::lseek(fd, 0, SEEK_SET) != 0)
    return base::fail(ErrorKind::io, "failed to read the download: " + os_error(errno));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return base::fail(ErrorKind::io, "failed to read the download: " + os_error(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

base::Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    // A write that makes no progress would loop forever, so it fails too, reported as EIO because
    // there is no errno to describe it.
    if (w <= 0) return base::fail(ErrorKind::io, "failed to install update: " + os_error(w < 0 ? errno : EIO));
    bytes.remove_prefix(static_cast<size_t>(w));
  }
  return {};
}

bool is_elf(std::string_view bytes) {
  return bytes.size() >= 4 && bytes.substr(0, 4) ==
                                  "\x7f"
                                  "ELF";
}

base::Result<std::string> gunzip(std::string_view data, std::uint64_t limit) {
  z_stream z{};
  // Window bits 15 + 16 make zlib expect a gzip header and trailer rather than a raw zlib stream.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return base::fail(ErrorKind::internal, "failed to start decompression");
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  char buffer[65536];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      return base::fail(ErrorKind::decode, "the update package is not a valid archive");
    }
    // Output grows by at most 64 KiB per round, so the limit is caught at most one buffer past it.
    out.append(buffer, sizeof buffer - z.avail_out);
    if (out.size() > limit) {
      inflateEnd(&z);
      return base::fail(ErrorKind::decode, "the update package is larger than allowed");
    }
    // Z_OK with all input consumed and output room to spare means the stream stopped before its
    // end: the archive is truncated.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      inflateEnd(&z);
      return base::fail(ErrorKind::decode, "the update package is not a valid archive");
    }
  }
  inflateEnd(&z);
  return out;
}

// Leading NULs and spaces are skipped, and the first NUL or space after a digit ends the number;
// "0000644\0" gives 420, and an all-blank field gives 0.
std::optional<std::uint64_t> octal(std::string_view field) {
  std::uint64_t value = 0;
  bool any = false;
  for (char c : field) {
    if (c == '\0' || c == ' ') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '7') return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
    any = true;
    // Keeping the value at or below 2^40 means the next multiplication by 8 can never overflow 64
    // bits.
    if (value > (1ull << 40)) return std::nullopt;
  }
  return value;
}

std::string field(std::string_view block, size_t at, size_t len) {
  std::string_view f = block.substr(at, len);
  // A field that fills its whole width has no NUL; find then answers npos and the whole width is
  // kept.
  return std::string(f.substr(0, f.find('\0')));
}

// The host of an https URL, lower-cased, without port or user part.
std::string host_of(std::string_view url) {
  auto rest = url.substr(url.find("://") + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (!rest.empty() && rest.front() == '[') return std::string(rest.substr(0, rest.find(']') + 1));
  std::string host(rest.substr(0, rest.find(':')));
  for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!host.empty() && host.back() == '.') host.pop_back();
  return host;
}

// Splits on spaces and tabs only, so "timestamp:1 file:a.tar.gz" gives two words and runs of
// blanks yield no empty words.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether `name` holds `version` with nothing that could change it around
// it: not after a digit or a dot, and followed by the end, "_", or a "."
// that starts an extension (so 1.2.3 is not read in 11.2.3, 1.2.30, 1.2.3.1
// or 1.2.3-rc.1).
bool names_version(std::string_view name, std::string_view version) {
  if (version.empty()) return false;
  // Every occurrence is tried: for "1.2.3" in "app_11.2.3_1.2.3.tar.gz" the match at index 5
  // follows a digit and is skipped, while the one at 11 sits between "_" and ".t" and counts.
  for (size_t at = name.find(version); at != std::string_view::npos; at = name.find(version, at + 1)) {
    if (at > 0 && (is_digit(name[at - 1]) || name[at - 1] == '.')) continue;
    const size_t end = at + version.size();
    if (end == name.size() || name[end] == '_') return true;
    if (name[end] == '.' && end + 1 < name.size() && !is_digit(name[end + 1])) return true;
  }
  return false;
}

}  // namespace

base::Status check_signed_version(std::string_view trusted_comment, std::string_view offered,
                                  std::string_view current) {
  const auto offered_version = parse_version(offered);
  if (!offered_version)
    return base::fail(ErrorKind::invalid,
                      "the offered version `" + std::string(offered) + "` is not a semantic version");
  std::optional<std::string_view> version_field, file_field;
  for (const std::string_view word : words_of(trusted_comment)) {
    // Only the first field of each kind counts; a later repeat of it in the comment is ignored.
    if (word.starts_with("version:") && !version_field) version_field = word.substr(8);
    if (word.starts_with("file:") && !file_field) file_field = word.substr(5);
  }
  // File names carry the bare number, so offered "v1.2.3" is searched for as "1.2.3".
  const std::string plain(offered.starts_with('v') ? offered.substr(1) : offered);
  // A `version:` field decides on its own, and the file name is consulted only without one; since
  // build metadata is dropped when parsing, a signed "1.2.3+build" matches offered "1.2.3".
  if (version_field) {
    const auto signed_version = parse_version(*version_field);
    if (!signed_version || compare(*signed_version, *offered_version) != 0)
      return base::fail(ErrorKind::invalid, "the update is signed as version " + std::string(*version_field) +
                                                ", not as the offered " + std::string(offered));
  } else if (file_field) {
    if (!names_version(*file_field, plain))
      return base::fail(ErrorKind::invalid, "the update is signed as " + std::string(*file_field) +
                                                ", not as the offered version " + std::string(offered));
  } else {
    return base::fail(ErrorKind::invalid, "the update's signature does not name its version");
  }
  const auto running = parse_version(current);
  // Equal versions are refused too, so a genuinely signed copy of the running release is never
  // reinstalled; an unparseable running version refuses as well.
  if (!running || compare(*offered_version, *running) <= 0)
    return base::fail(ErrorKind::invalid, "the signed release " + std::string(offered) +
                                              " is not newer than the running version " + std::string(current));
  return {};
}

base::Result<std::string> executable_from_package(std::string_view package, const std::string& name) {
  if (is_elf(package)) return std::string(package);
  if (package.size() < 2 || static_cast<unsigned char>(package[0]) != 0x1f ||
      static_cast<unsigned char>(package[1]) != 0x8b)
    return base::fail(ErrorKind::decode, "the update package is not a program for this system");
  // The decompressed archive is capped at 1 GiB, whatever its compressed size.
  const std::string tar = TRY(gunzip(package, 1024ull << 20));
  size_t at = 0;
  // Each 512-byte header is followed by its file's data, padded up to a whole number of 512-byte
  // blocks.
  while (at + 512 <= tar.size()) {
    const std::string_view block(tar.data() + at, 512);
    // A tar archive ends with zero blocks; the first one already ends the walk.
    if (block.find_first_not_of('\0') == std::string_view::npos) break;  // end of archive
    const auto size = octal(block.substr(124, 12));
    if (!size) return base::fail(ErrorKind::decode, "the update package is not a valid archive");
    std::string path = field(block, 0, 100);
    // ustar headers can split a long path, keeping its leading part in the prefix field at offset
    // 345.
    if (block.substr(257, 5) == "ustar") {
      const std::string prefix = field(block, 345, 155);
      if (!prefix.empty()) path = prefix + "/" + path;
    }
    // Type '0', or NUL in older archives, marks a regular file; links, directories and other
    // entries are skipped even when their name matches.
    const char type = block[156];
    const size_t data_at = at + 512;
    // A size reaching past the decompressed data refuses the archive instead of reading beyond it.
    if (data_at + *size > tar.size()) return base::fail(ErrorKind::decode, "the update package is not a valid archive");
    // Only the file's name is compared; the archive's paths are never used to write anything.
    if ((type == '0' || type == '\0') && fs::path(path).filename() == name) {
      std::string bytes = tar.substr(data_at, *size);
      if (!is_elf(bytes)) return base::fail(ErrorKind::decode, "the update package is not a program for this system");
      return bytes;
    }
    // A 1000-byte file takes (1000 + 511) / 512 = 2 blocks, so the next header starts 1024 bytes
    // after its data begins.
    at = data_at + ((*size + 511) / 512) * 512;
  }
  return base::fail(ErrorKind::decode, "the update package holds no program named `" + name + "`");
}

base::Result<std::optional<Update>> check(const Settings& settings) {
  if (settings.endpoints.empty()) return base::fail(ErrorKind::invalid, "no updater endpoint is configured");
  // Every endpoint is vetted before any of them is contacted.
  for (const auto& endpoint : settings.endpoints) TRY(check_secure_url(endpoint));
  // A build without an update server names a host under the reserved
  // ".invalid" domain, which never resolves: no lookup is even tried.
  for (const auto& endpoint : settings.endpoints) {
    const std::string host = host_of(endpoint);
    if (host == "invalid" || host.ends_with(".invalid"))
      return base::fail(ErrorKind::invalid, "no update server is configured for this build");
  }
  const auto current = parse_version(settings.current_version);
  if (!current)
    return base::fail(ErrorKind::internal,
                      "the running version `" + settings.current_version + "` is not a semantic version");
  const auto keys = settings.platforms.empty() ? platform_keys() : settings.platforms;

  // Only the latest failure is kept; it is what the caller sees when no endpoint answers usably.
  base::Error last;
  for (const auto& endpoint : settings.endpoints) {
    auto fetched = fetch_text(endpoint, settings.fetch);
    if (!fetched) {
      last = fetched.error();
      continue;
    }
    if (fetched->status == 204) return std::optional<Update>();
    if (fetched->status < 200 || fetched->status > 299) {
      last =
          base::Error(ErrorKind::status, "the update server answered with status " + std::to_string(fetched->status));
      continue;
    }
    // A manifest that does not parse, or a release URL that fails the check, ends the whole check
    // with its error instead of moving on to the next endpoint.
    const Release release = TRY(parse_manifest(fetched->body, keys));
    TRY(check_secure_url(release.url));
    if (compare(*parse_version(release.version), *current) <= 0) return std::optional<Update>();
    Update update;
    update.version = release.version;
    update.current_version = settings.current_version;
    update.notes = release.notes;
    update.pub_date = release.pub_date;
    update.url = release.url;
    update.signature = release.signature;
    update.platform = release.platform;
    return std::optional<Update>(std::move(update));
  }
  // Reached only when every endpoint failed to fetch or answered outside 200 to 299, and the list
  // was checked to be non-empty above, so `last` holds a real error.
  return std::unexpected(last);
}

base::Result<fs::path> download_and_install(const Settings& settings, const Update& update) {
  TRY(check_secure_url(update.url));
  // The key and the signature are parsed before anything touches the network or the disk.
  const PublicKey key = TRY(parse_public_key(settings.pubkey));
  const Signature signature = TRY(parse_signature(update.signature));
  const fs::path target = settings.executable;
  // The temporary files are created in the target's own directory and the rename names it, so only
  // an absolute path will do.
  if (target.empty() || !target.is_absolute())
    return base::fail(ErrorKind::internal, "failed to install update: the program's own path is unknown");

  // What the signature says it is, before a byte is fetched or written.
  TRY(verify_trusted_comment(key, signature));
  TRY(check_signed_version(signature.trusted_comment, update.version, settings.current_version));

  TempFile download = TRY(TempFile::create(target, "download"));
  TRY(download_to(update.url, download.fd(), settings.fetch));
  const std::string package = TRY(read_back(download.fd()));
  // Nothing of the download is unpacked, written or run before this passes.
  TRY(verify(key, signature, package));
  // The archive entry must carry the same file name as the program being replaced.
  const std::string program = TRY(executable_from_package(package, target.filename().string()));

  TempFile staged = TRY(TempFile::create(target, "new"));
  TRY(write_all(staged.fd(), program));
  // Made executable and flushed to disk before the rename, so the name never points at a file that
  // is partly written or cannot be run.
  if (::fchmod(staged.fd(), 0755) != 0 || ::fsync(staged.fd()) != 0)
    return base::fail(ErrorKind::io, "failed to install update: " + os_error(errno));
  TRY(staged.close());
  // Within one file system the rename swaps the file in a single step; a process already running
  // keeps its old image.
  if (::rename(staged.path().c_str(), target.c_str()) != 0)
    return base::fail(ErrorKind::io,
                      "failed to install update: cannot replace " + target.string() + ": " + os_error(errno));
  staged.release();
  // Flushing the directory makes the rename itself durable; a failure here is ignored because the
  // new program is already in place.
  if (const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
  return target;
}

fs::path running_executable() {
  std::error_code ec;
  fs::path link = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  std::string text = link.string();
  constexpr std::string_view kDeleted = " (deleted)";
  // "/opt/app/prog (deleted)" becomes "/opt/app/prog", the path where the new file now lives.
  if (text.ends_with(kDeleted)) text.resize(text.size() - kDeleted.size());
  return text;
}

base::Status restart_into(const fs::path& program, const std::vector<std::string>& argv, const Exec& exec) {
  if (program.empty()) return base::fail(ErrorKind::internal, "restart failed: the program's path is unknown");
  std::vector<std::string> args = argv;
  // Without arguments, argv[0] defaults to the program's own path.
  if (args.empty()) args.push_back(program.string());
  const int rc = exec(program.string(), args);
  // Any return from exec is a failure: a nonzero result is taken as the error number, otherwise
  // errno is used.
  return base::fail(ErrorKind::internal, "restart failed: " + os_error(rc != 0 ? rc : errno));
}

}  // namespace update
