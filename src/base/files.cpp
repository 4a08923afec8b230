#include "base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>

namespace base {

namespace fs = std::filesystem;

namespace {

// The most "name-N" variants create_file_exclusively tries.
constexpr int kMaxVariants = 9999;

std::string os_error(int err) {
  return std::generic_category().message(err);
}

std::unexpected<Error> io_error(std::string_view what, const fs::path& path, int err) {
  std::string text = std::string(what) + " " + path.string();
  if (err != 0) text += ": " + os_error(err);
  // A refusal for lack of permission is told apart: the page asks the user to grant it.
  return fail(err == EACCES || err == EPERM ? ErrorKind::permission : ErrorKind::io, std::move(text));
}

// Writes every byte, going on after interruptions; 0 or the errno.
int write_all(int fd, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return EIO;
    done += static_cast<size_t>(put);
  }
  return 0;
}

// A name of our own beside the target: the process id and a counter make it
// unique within this machine's processes; O_EXCL catches what is left.
fs::path temporary_beside(const fs::path& path) {
  static std::atomic<unsigned long> counter{0};
  return path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                               std::to_string(counter.fetch_add(1)));
}

}  // namespace

Status write_file_atomically(const fs::path& path, std::string_view bytes, unsigned create_mode) {
  constexpr std::string_view what = "failed to write file";
  fs::path temp;
  int fd = -1;
  // A fresh file of our own: never an existing one, never through a link.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = temporary_beside(path);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                static_cast<mode_t>(create_mode & 07777));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return io_error(what, path, errno);

  int err = 0;
  // A file that is replaced keeps its permissions.
  struct stat old{};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  if (err == 0) err = write_all(fd, bytes);
  // On disk before it takes the target's name, so a crash leaves the old file or the new one.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return io_error(what, path, err);
  }
  return {};
}

Result<fs::path> create_file_exclusively(const fs::path& wanted, std::string_view bytes) {
  constexpr std::string_view what = "failed to create file";
  const fs::path folder = wanted.parent_path();
  const std::string stem = wanted.stem().string();
  const std::string extension = wanted.extension().string();
  for (int n = 1; n <= kMaxVariants; ++n) {
    const fs::path candidate = n == 1 ? wanted : folder / (stem + "-" + std::to_string(n) + extension);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return io_error(what, candidate, errno);
    }
    int err = write_all(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      ::unlink(candidate.c_str());
      return io_error(what, candidate, err);
    }
    return candidate;
  }
  return io_error(what, wanted, EEXIST);
}

Status append_to_file(const fs::path& path, std::string_view bytes) {
  constexpr std::string_view what = "failed to append to file";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return io_error(what, path, errno);
  int err = write_all(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return io_error(what, path, err);
  return {};
}

}  // namespace base
