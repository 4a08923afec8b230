/*
 * Checks where the app keeps its data and which store file it opens. app_data_dir builds the
 * folder from an injected environment map, create_app_data_dir makes it owner-only, and
 * make_store_private narrows the store and its journal files. choose_database_file prefers the
 * current store, else copies a legacy file from the same folder or a sibling folder through a
 * DatabaseCopier that tests can swap for a failing one. Databases holding one marker row, byte
 * snapshots and folder listings show where a copy came from, that sources stay untouched and that
 * no temporary file remains.
 */
#include "shell/data_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "db/connection.hpp"
#include "fakes.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using shell_testing::map_env;

// XDG_DATA_HOME counts only when it is an absolute path; an empty or relative value falls back to
// HOME plus .local/share, and with neither variable there is no directory at all.
TEST(DataDir, FollowsXdgDataHomeThenHome) {
  EXPECT_EQ(shell::app_data_dir(map_env({{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}})),
            fs::path("/x/data/com.tavizo.desktop"));
  EXPECT_EQ(shell::app_data_dir(map_env({{"HOME", "/home/u"}})), fs::path("/home/u/.local/share/com.tavizo.desktop"));
  // Empty or relative XDG_DATA_HOME is not a base directory.
  EXPECT_EQ(shell::app_data_dir(map_env({{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}})),
            fs::path("/home/u/.local/share/com.tavizo.desktop"));
  EXPECT_EQ(shell::app_data_dir(map_env({{"XDG_DATA_HOME", "rel/dir"}, {"HOME", "/home/u"}})),
            fs::path("/home/u/.local/share/com.tavizo.desktop"));
  EXPECT_FALSE(shell::app_data_dir(map_env({})).has_value());
}

// Missing parents are created and an existing folder is accepted; a regular file in the path makes
// creation fail with an error naming that file.
TEST(DataDir, CreatesMissingParentsAndReportsAFileInTheWay) {
  testing_support::TempDir tmp;
  const auto dir = tmp.path() / "a" / "b" / "com.tavizo.desktop";
  ASSERT_TRUE(shell::create_app_data_dir(dir));
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(shell::create_app_data_dir(dir));  // existing is fine

  std::ofstream(tmp.path() / "file") << "x";
  const auto blocked = shell::create_app_data_dir(tmp.path() / "file" / "sub");
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.error().text.find("file"), std::string::npos) << blocked.error();
}

// Keeps only the permission bits so modes compare against plain octal values.
fs::perms mode_of(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

TEST(DataDir, TheFolderAndTheStoreAreTheUsersAlone) {
  testing_support::TempDir tmp;
  const auto dir = tmp.path() / "share" / "com.tavizo.desktop";
  ASSERT_TRUE(shell::create_app_data_dir(dir));
  // The folder is set to 0700 each time it is created or found, even after being widened to 0755,
  // while its parents keep whatever mode they had.
  EXPECT_EQ(mode_of(dir), fs::perms::owner_all);
  // The parents are the user's own business.
  EXPECT_NE(mode_of(dir.parent_path()), fs::perms::owner_all);
  fs::permissions(dir, fs::perms(0755), fs::perm_options::replace);
  ASSERT_TRUE(shell::create_app_data_dir(dir));
  EXPECT_EQ(mode_of(dir), fs::perms::owner_all);

  const auto store = dir / "kesto.sqlite3";
  const auto private_file = fs::perms::owner_read | fs::perms::owner_write;
  // make_store_private leaves the store at owner read and write, and the WAL file SQLite creates
  // later takes that mode.
  ASSERT_TRUE(shell::make_store_private(store));
  EXPECT_EQ(mode_of(store), private_file);
  {
    auto conn = db::Connection::open(store);
    ASSERT_TRUE(conn) << conn.error();
    ASSERT_TRUE(conn->exec("PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES (1);"));
    // The journal SQLite creates takes the store's mode.
    ASSERT_TRUE(fs::exists(dir / "kesto.sqlite3-wal"));
    EXPECT_EQ(mode_of(dir / "kesto.sqlite3-wal"), private_file);
  }

  // A store left readable by others, journal included, is narrowed and still works.
  fs::permissions(store, fs::perms(0644), fs::perm_options::replace);
  const auto journal = dir / "kesto.sqlite3-journal";
  std::ofstream{journal};  // empty: not a journal SQLite would replay
  fs::permissions(journal, fs::perms(0644), fs::perm_options::replace);
  // Narrowing also covers the -journal file beside the store, and the store still opens and
  // answers a query afterwards.
  ASSERT_TRUE(shell::make_store_private(store));
  EXPECT_EQ(mode_of(store), private_file);
  EXPECT_EQ(mode_of(journal), private_file);
  auto again = db::Connection::open(store);
  ASSERT_TRUE(again) << again.error();
  auto count = again->prepare("SELECT count(*) FROM t");
  ASSERT_TRUE(count) << count.error();
}

// The narrowing takes only the group's and others' bits: what the user left
// of their own, read-only included, stays.
TEST(DataDir, TheNarrowingKeepsTheUsersOwnBits) {
  // Each case is a mode before and after narrowing: group and other bits are cleared while owner
  // bits stay, so 0644 and 0604 become 0600, 0444 becomes 0400, and 0700 stays 0700.
  struct Case {
    unsigned before;
    unsigned after;
  };
  const Case cases[] = {{0644, 0600}, {0666, 0600}, {0600, 0600}, {0640, 0600},
                        {0400, 0400}, {0444, 0400}, {0604, 0600}, {0700, 0700}};
  for (const Case& c : cases) {
    testing_support::TempDir tmp;
    const auto store = tmp.path() / "kesto.sqlite3";
    const auto journal = tmp.path() / "kesto.sqlite3-journal";
    std::ofstream{store};
    std::ofstream{journal};
    fs::permissions(store, fs::perms(c.before), fs::perm_options::replace);
    fs::permissions(journal, fs::perms(c.before), fs::perm_options::replace);
    // std::oct prints the starting mode in octal in any failure message.
    ASSERT_TRUE(shell::make_store_private(store)) << std::oct << c.before;
    EXPECT_EQ(mode_of(store), fs::perms(c.after)) << std::oct << c.before;
    EXPECT_EQ(mode_of(journal), fs::perms(c.after)) << std::oct << c.before;
  }
}

// A small database with one marker row, so a copy can be recognised.
void make_database(const fs::path& path, const std::string& marker) {
  auto conn = db::Connection::open(path);
  ASSERT_TRUE(conn) << conn.error();
  ASSERT_TRUE(conn->exec("CREATE TABLE marker (v TEXT)"));
  ASSERT_TRUE(conn->execute("INSERT INTO marker (v) VALUES (?1)", marker));
}

std::string marker_of(const fs::path& path) {
  // Opens read-only so the check cannot create or alter the file, and answers a fixed text instead
  // of failing, so a wrong or missing file shows up in the comparison.
  auto conn = db::Connection::open(path, SQLITE_OPEN_READONLY);
  if (!conn) return "open failed";
  auto stmt = conn->prepare("SELECT v FROM marker");
  if (!stmt) return "no marker";
  auto row = stmt->step();
  if (!row || !*row) return "no marker";
  return stmt->text(0);
}

// Whole-file bytes, compared before and after to show a legacy source was never written to.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// File names only, used to show a copy leaves no temporary file behind.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// dir is the current folder and sibling the other one; kesto is the current store, voxa the legacy
// file in dir, old the legacy file in sibling. Each test starts with only dir created.
struct LegacyFixture : ::testing::Test {
  testing_support::TempDir tmp;
  fs::path dir = tmp.path() / "com.tavizo.desktop";
  fs::path sibling = tmp.path() / "com.voxa.desktop";
  fs::path kesto = dir / "kesto.sqlite3";
  fs::path voxa = dir / "voxa.sqlite3";
  fs::path old = sibling / "voxa.sqlite3";
  std::vector<std::pair<fs::path, fs::path>> copies;

  void SetUp() override { fs::create_directories(dir); }

  // Records each (from, to) request and fails without touching the disk, so tests can count
  // attempts and see the fallback taken.
  shell::DatabaseCopier failing() {
    return [this](const fs::path& from, const fs::path& to) -> base::Status {
      copies.emplace_back(from, to);
      return std::unexpected("disk full");
    };
  }
};

// With only the legacy file present, the default copier makes kesto from it and that path is
// returned, while the source bytes stay the same.
TEST_F(LegacyFixture, LegacyFileIsCopiedAndTheCopyOpened) {
  make_database(voxa, "legacy");
  const std::string before = bytes_of(voxa);
  EXPECT_EQ(shell::choose_database_file(dir), kesto);
  EXPECT_EQ(marker_of(kesto), "legacy");
  EXPECT_EQ(bytes_of(voxa), before);
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"kesto.sqlite3", "voxa.sqlite3"}));  // no temporary file left
}

// A failed copy in the same folder opens the legacy file in place and leaves kesto absent, so the
// next call tries again: two recorded attempts, the second again voxa to kesto.
TEST_F(LegacyFixture, FailedLegacyCopyOpensTheLegacyFileInPlaceAndRetriesNextTime) {
  make_database(voxa, "legacy");
  EXPECT_EQ(shell::choose_database_file(dir, failing()), voxa);
  EXPECT_FALSE(fs::exists(kesto));
  EXPECT_EQ(shell::choose_database_file(dir, failing()), voxa);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[1], std::make_pair(voxa, kesto));
}

// A legacy file in the sibling folder is copied into dir, and the original keeps its marker.
TEST_F(LegacyFixture, SiblingDirectoryFileIsCopied) {
  fs::create_directories(sibling);
  make_database(old, "older");
  EXPECT_EQ(shell::choose_database_file(dir), kesto);
  EXPECT_EQ(marker_of(kesto), "older");
  EXPECT_EQ(marker_of(old), "older");
}

// When the sibling copy fails the answer is a new kesto, never a path inside the other folder.
TEST_F(LegacyFixture, FailedSiblingCopyCreatesANewDatabaseNeverTheSiblingInPlace) {
  fs::create_directories(sibling);
  make_database(old, "older");
  EXPECT_EQ(shell::choose_database_file(dir, failing()), kesto);
  EXPECT_FALSE(fs::exists(kesto));  // SQLite creates it when it is opened
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0], std::make_pair(old, kesto));
}

// An existing kesto wins: no copy is attempted and the legacy file is untouched.
TEST_F(LegacyFixture, ExistingDatabaseWinsAndNothingIsCopied) {
  make_database(kesto, "current");
  make_database(voxa, "legacy");
  const std::string before = bytes_of(voxa);
  EXPECT_EQ(shell::choose_database_file(dir, failing()), kesto);
  EXPECT_TRUE(copies.empty());
  EXPECT_EQ(bytes_of(voxa), before);
}

// With no file anywhere kesto is returned and the copier is never called.
TEST_F(LegacyFixture, NothingAnywhereGivesANewDatabase) {
  EXPECT_EQ(shell::choose_database_file(dir, failing()), kesto);
  EXPECT_TRUE(copies.empty());
}

// The real copy rejects a file that is not a database with SQLite's message, leaves no partial
// kesto or temporary file, and choose_database_file then falls back to the legacy file in place.
TEST_F(LegacyFixture, RealCopyOfAFileThatIsNoDatabaseFailsCleanly) {
  std::ofstream(voxa, std::ios::binary) << std::string(4096, 'x');
  const auto copied = shell::copy_database_atomically(voxa, kesto);
  ASSERT_FALSE(copied);
  EXPECT_NE(copied.error().text.find("not a database"), std::string::npos) << copied.error();
  EXPECT_EQ(names_in(dir), std::set<std::string>{"voxa.sqlite3"});
  EXPECT_EQ(shell::choose_database_file(dir), voxa);
}

// A destination that already exists is not replaced: the copy fails and kesto keeps its own
// marker.
TEST_F(LegacyFixture, CopyNeverReplacesAFileThatAppeared) {
  make_database(voxa, "legacy");
  make_database(kesto, "current");
  EXPECT_FALSE(shell::copy_database_atomically(voxa, kesto));
  EXPECT_EQ(marker_of(kesto), "current");
  EXPECT_EQ(names_in(dir), (std::set<std::string>{"kesto.sqlite3", "voxa.sqlite3"}));
}

// While the writer stays open the committed row lives only in the -wal file, yet the copy made
// then carries it; marker_of runs after the block has closed that connection.
TEST_F(LegacyFixture, CopyOfADatabaseInWalModeHasItsCommittedRows) {
  {
    auto conn = db::Connection::open(voxa);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->exec("PRAGMA journal_mode=WAL; CREATE TABLE marker (v TEXT); INSERT INTO marker VALUES ('wal')"));
    // Kept open: the row lives in the -wal file only.
    EXPECT_EQ(shell::choose_database_file(dir), kesto);
  }
  EXPECT_EQ(marker_of(kesto), "wal");
}

}  // namespace
