#include "shell/data_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "db/connection.hpp"

namespace shell {

namespace fs = std::filesystem;

base::Result<fs::path> app_data_dir(const EnvLookup& env) {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / kAppIdentifier;
  }
  if (auto home = env("HOME"); home && !home->empty()) {
    return fs::path(*home) / ".local" / "share" / kAppIdentifier;
  }
  return base::fail(base::ErrorKind::not_found,
                    "unable to determine the application data directory: neither XDG_DATA_HOME nor HOME is set");
}

base::Status create_app_data_dir(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec)
    return base::fail(base::ErrorKind::io,
                      fmt::format("failed to create directory {}: {}", dir.string(), ec.message()));
  if (!fs::is_directory(dir, ec)) {
    return base::fail(base::ErrorKind::io,
                      fmt::format("failed to create directory {}: {}", dir.string(), std::strerror(ENOTDIR)));
  }
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec)
    return base::fail(base::ErrorKind::io,
                      fmt::format("failed to make directory {} private: {}", dir.string(), ec.message()));
  return {};
}

base::Status make_store_private(const fs::path& database) {
  // Something that cannot be opened as a file here is left for SQLite, whose
  // own message then says what is wrong with it.
  const int fd = ::open(database.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return {};
  struct stat info{};
  int changed = 0;
  // Only the group's and others' bits go: a store the user made read-only
  // stays so, and the start then says the store cannot be written.
  std::optional<fs::perms> own;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    own = fs::perms(info.st_mode & 0700);
    if ((info.st_mode & 077) != 0) changed = ::fchmod(fd, info.st_mode & 07700);
  }
  const int err = errno;
  ::close(fd);
  if (changed != 0) {
    return base::fail(base::ErrorKind::io,
                      fmt::format("failed to make {} private: {}", database.string(), std::strerror(err)));
  }
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const fs::path side(database.string() + suffix);
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(side, ec))) continue;
    // A journal takes the store's mode, as SQLite gives it to the ones it
    // creates: one left by a start while the store was read-only must not
    // keep the store from being written once the user allows it again.
    if (own)
      fs::permissions(side, *own, fs::perm_options::replace, ec);
    else
      fs::permissions(side, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, ec);
  }
  return {};
}

namespace {

// A file exists when its metadata can be read.
bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::status(path, ec));
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  fs::remove(fs::path(path.string() + "-journal"), ec);
  fs::remove(fs::path(path.string() + "-wal"), ec);
  fs::remove(fs::path(path.string() + "-shm"), ec);
}

base::Status backup_into(const fs::path& from, const fs::path& temp) {
  auto source = TRY(db::Connection::open(from, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX));
  auto dest = TRY(db::Connection::open(temp));
  sqlite3_backup* backup = sqlite3_backup_init(dest.raw(), "main", source.raw(), "main");
  if (!backup) return base::fail(base::ErrorKind::store, dest.error_message());
  int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return base::fail(base::ErrorKind::store, dest.error_message());
  return {};
}

// Moves `temp` to `to` unless something already sits at `to`.
base::Status publish(const fs::path& temp, const fs::path& to) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return base::fail(base::ErrorKind::io, std::strerror(err));
  // The file system cannot refuse replacement; a hard link can.
  if (::link(temp.c_str(), to.c_str()) != 0) return base::fail(base::ErrorKind::io, std::strerror(errno));
  std::error_code ec;
  fs::remove(temp, ec);
  return {};
}

}  // namespace

base::Status copy_database_atomically(const fs::path& from, const fs::path& to) {
  std::string pattern = (to.parent_path() / ("." + to.filename().string() + ".copy-XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return base::fail(base::ErrorKind::io, std::strerror(errno));
  ::close(fd);
  const fs::path temp(pattern);
  auto copied = backup_into(from, temp);
  if (copied) copied = publish(temp, to);
  if (!copied) remove_quietly(temp);
  return copied;
}

fs::path choose_database_file(const fs::path& dir, const DatabaseCopier& copy) {
  const fs::path database = dir / kDatabaseFile;
  const fs::path legacy = dir / kLegacyDatabaseFile;
  if (!file_exists(database)) {
    if (file_exists(legacy)) {
      (void)copy(legacy, database);
    } else if (dir.has_parent_path() && dir.parent_path() != dir) {
      const fs::path sibling = dir.parent_path() / kLegacyAppIdentifier / kLegacyDatabaseFile;
      if (file_exists(sibling)) (void)copy(sibling, database);
    }
  }
  if (file_exists(database)) return database;
  if (file_exists(legacy)) return legacy;
  return database;
}

}  // namespace shell
