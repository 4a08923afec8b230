/*
 * Tests the file helpers. write_file_atomically replaces contents through a temporary and a
 * rename; it keeps the old mode and leaves no temporary behind whether it succeeds or fails.
 * create_file_exclusively never overwrites, and numbers the name before its last extension until a
 * free name turns up. append_to_file appends and creates the file if needed. Failures carry a
 * kind, io or permission, and the text "failed to ... file PATH: reason". TempDir gives each test
 * a fresh folder, and FileSizeLimit makes larger writes fail while it exists.
 */
#include "base/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/failing_writer.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::FileSizeLimit;
using testing_support::TempDir;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Keeps only the permission and special bits and drops the file-type bits.
mode_t mode_of(const fs::path& path) {
  struct stat info{};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(WriteFileAtomically, CreatesAndReplacesKeepingTheMode) {
  TempDir dir;
  const auto target = dir / "notes.txt";
  ASSERT_TRUE(base::write_file_atomically(target, "first"));
  EXPECT_EQ(read(target), "first");

  ::chmod(target.c_str(), 0640);
  // The content has an embedded zero byte, so its length is given explicitly and the whole content
  // must survive.
  ASSERT_TRUE(base::write_file_atomically(target, std::string("second\0bytes", 12)));
  EXPECT_EQ(read(target), std::string("second\0bytes", 12));
  EXPECT_EQ(mode_of(target), 0640u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"notes.txt"});  // no temporary file left
}

TEST(WriteFileAtomically, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  TempDir dir;
  const auto target = dir / "big.bin";
  ASSERT_TRUE(base::write_file_atomically(target, "old"));
  {
    // While this object lives, writes beyond 16 bytes fail, so the 4096-byte write cannot finish.
    FileSizeLimit full(16);
    const auto written = base::write_file_atomically(target, std::string(4096, 'x'));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, base::ErrorKind::io);
    EXPECT_TRUE(written.error().text.starts_with("failed to write file " + target.string() + ": ")) << written.error();
  }
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"big.bin"});
}

TEST(WriteFileAtomically, ErrorsCarryTheIoKind) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  const struct {
    fs::path path;
    std::string cause;
  } cases[] = {
      {dir / "missing" / "a.txt", "No such file or directory"},
      {dir / "folder", "Is a directory"},  // rename cannot replace a folder
  };
  for (const auto& c : cases) {
    const auto written = base::write_file_atomically(c.path, "x");
    ASSERT_FALSE(written) << c.path;
    EXPECT_EQ(written.error().kind, base::ErrorKind::io);
    EXPECT_EQ(written.error().text, "failed to write file " + c.path.string() + ": " + c.cause);
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"folder"});
}

TEST(WriteFileAtomically, AFolderThatRefusesWritingGivesThePermissionKind) {
  // The superuser ignores permission bits, so the check would not fail for it.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
  TempDir dir;
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const auto written = base::write_file_atomically(dir / "locked" / "a.txt", "x");
  // Restores the permissions before any assertion can stop the test, so the folder can still be
  // removed.
  fs::permissions(dir / "locked", fs::perms::owner_all);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, base::ErrorKind::permission);
  EXPECT_EQ(written.error().text,
            "failed to write file " + (dir / "locked" / "a.txt").string() + ": Permission denied");
}

TEST(CreateFileExclusively, NumbersTheNameBeforeTheExtension) {
  TempDir dir;
  const struct {
    std::string wanted;
    std::vector<std::string> created;
  } cases[] = {
      {"chat.txt", {"chat.txt", "chat-2.txt", "chat-3.txt"}},
      {"archive.tar.gz", {"archive.tar.gz", "archive.tar-2.gz", "archive.tar-3.gz"}},
      {"README", {"README", "README-2", "README-3"}},
  };
  for (const auto& c : cases) {
    for (size_t i = 0; i < c.created.size(); ++i) {
      const auto made = base::create_file_exclusively(dir / c.wanted, "v" + std::to_string(i));
      ASSERT_TRUE(made) << made.error();
      EXPECT_EQ(*made, dir / c.created[i]);
      EXPECT_EQ(read(*made), "v" + std::to_string(i));
    }
  }
  EXPECT_EQ(read(dir / "chat.txt"), "v0");  // never replaced
}

TEST(CreateFileExclusively, AFailedWriteRemovesTheFile) {
  TempDir dir;
  {
    FileSizeLimit full(8);
    const auto made = base::create_file_exclusively(dir / "out.txt", std::string(1024, 'y'));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind, base::ErrorKind::io);
    EXPECT_TRUE(made.error().text.starts_with("failed to create file " + (dir / "out.txt").string() + ": "));
  }
  EXPECT_TRUE(names_in(dir.path()).empty());
  // A missing parent folder also fails with the io kind.
  const auto missing = base::create_file_exclusively(dir / "no" / "x.txt", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, base::ErrorKind::io);
}

TEST(AppendToFile, AppendsAndCreates) {
  TempDir dir;
  const auto log = dir / "log.txt";
  ASSERT_TRUE(base::append_to_file(log, "a\n"));
  ASSERT_TRUE(base::append_to_file(log, "b\n"));
  EXPECT_EQ(read(log), "a\nb\n");

  const auto full = base::append_to_file("/dev/full", "x");  // the disk-full device
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().kind, base::ErrorKind::io);
  // The system's no-space message ends the text.
  EXPECT_EQ(full.error().text, "failed to append to file /dev/full: No space left on device");
}

}  // namespace
