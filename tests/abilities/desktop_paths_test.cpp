/*
 * Checks the desktop helpers that pick a home folder, turn typed paths into absolute ones, keep
 * paths inside home, and clean up URLs before opening them. Each test walks a table of cases and
 * streams the input into the failure message, so a failing row names itself. The allowed-path test
 * builds real folders, files and symbolic links under a temporary directory, so its answers depend
 * on the file system at the time of each call.
 */
#include "abilities/desktop_paths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using abilities::HomeVariables;
using testing_support::TempDir;

TEST(UserHome, HomeThenUserProfile) {
  using V = HomeVariables;
  // The first value wins when it is non-empty and the second is the fallback, so a present but
  // unusable first value behaves like an absent one.
  EXPECT_EQ(abilities::user_home_dir(V{"/home/a", "/home/b"}), fs::path("/home/a"));
  EXPECT_EQ(abilities::user_home_dir(V{"", "/home/b"}), fs::path("/home/b"));
  EXPECT_EQ(abilities::user_home_dir(V{std::nullopt, "/home/b"}), fs::path("/home/b"));
  EXPECT_EQ(abilities::user_home_dir(V{"/home/\xff", "/home/b"}), fs::path("/home/b"));  // not UTF-8
  // With both values empty or absent the result is no home at all, never an empty or relative
  // path.
  EXPECT_EQ(abilities::user_home_dir(V{"", ""}), std::nullopt);
  EXPECT_EQ(abilities::user_home_dir(V{}), std::nullopt);
}

TEST(ExpandUserPath, TypedPathsBecomePaths) {
  const fs::path home = "/home/u", cwd = "/work/here";
  struct Case {
    std::string typed;
    fs::path expanded;
  } cases[] = {
      {"~/Documents/a.txt", "/home/u/Documents/a.txt"},
      {"Documents/a.txt", "/home/u/Documents/a.txt"},
      {"Documents\\a.txt", "/home/u/Documents\\a.txt"},  // a backslash is an ordinary character here
      {"/etc/hosts", "/etc/hosts"},
      {"./a.txt", "/work/here/./a.txt"},
      {"../a.txt", "/work/here/../a.txt"},
      {"~", "/home/u/~"},
      {"  \"'~/my file.txt'\"  ", "/home/u/my file.txt"},
  };
  // Bare names resolve against home, not the working folder; only "./" and "../" use cwd, and dots
  // are kept rather than collapsed. A lone "~" counts as a file name under home. Spaces and the
  // surrounding double and single quotes are stripped before "~/" is looked for.
  for (const auto& c : cases) EXPECT_EQ(abilities::expand_user_path(c.typed, home, cwd), c.expanded) << c.typed;
  // An empty working folder sends "./" paths to home instead.
  EXPECT_EQ(abilities::expand_user_path("./a.txt", home, {}), fs::path("/home/u/./a.txt"));  // no working folder
}

TEST(AllowedUserPath, InsideHomeByWholeComponents) {
  TempDir root;
  const fs::path home = root / "home";
  const fs::path outside = root / "outside";
  fs::create_directories(home / "docs");
  fs::create_directories(root / "homework");
  fs::create_directories(outside);
  std::ofstream(home / "docs" / "a.txt") << "a";
  std::ofstream(outside / "secret.txt") << "s";
  // "escape" leads outside home, "docs-link" stays inside, and "dangling" points at a file that
  // does not exist outside.
  fs::create_symlink(outside, home / "escape");
  fs::create_symlink(home / "docs", home / "docs-link");
  fs::create_symlink(outside / "missing.txt", home / "dangling");

  struct Case {
    fs::path path;
    bool allowed;
  } cases[] = {
      {home, true},
      {home / "docs" / "a.txt", true},
      {home / "docs" / "new.txt", true},        // a new file in an existing folder
      {home / "new" / "dir" / "x.txt", false},  // its folder does not exist yet
      {home / "docs-link" / "a.txt", true},
      {home / "escape" / "secret.txt", false},  // a link that leaves home
      {home / "escape" / "new.txt", false},
      {home / "dangling", false},  // would create a file outside
      {home / ".." / "outside" / "secret.txt", false},
      {home / ".." / "new.txt", false},
      {root / "homework", false},  // a shared prefix is not a component
      {outside / "secret.txt", false},
      {"relative.txt", false},
  };
  // The cases expect a path to pass only if it, or the existing parent folder of a new file, lies
  // inside home after links are followed. The comparison is by whole components, so "homework" is
  // not inside "home".
  for (const auto& c : cases) EXPECT_EQ(abilities::is_allowed_user_path(c.path, home), c.allowed) << c.path;
  // A trailing slash on home does not change the comparison.
  EXPECT_TRUE(abilities::is_allowed_user_path(home / "docs" / "a.txt", home.string() + "/"));
  fs::create_directories(home / "new" / "dir");
  // The path refused in the table passes once its folder exists.
  EXPECT_TRUE(abilities::is_allowed_user_path(home / "new" / "dir" / "x.txt", home));
}

TEST(NormalizeUrl, HttpAndBareHostsOnly) {
  struct Case {
    std::string in, out;
  } ok[] = {
      {"https://example.com/a?b=1&c=2", "https://example.com/a?b=1&c=2"},
      {" http://x ", "http://x"},
      {"www.example.com/path", "https://www.example.com/path"},
      {"example.com", "https://example.com"},
  };
  for (const auto& c : ok) EXPECT_EQ(abilities::normalize_url_for_open(c.in), c.out) << c.in;
  EXPECT_EQ(abilities::normalize_url_for_open("   ").error().text, "url kosong");
  for (const char* bad : {"example .com", "ftp://example.com", "example.com/a", "HTTPS://X.COM/a", "localhost",
                          "javascript:alert(1)", "file:///etc/passwd"}) {
    EXPECT_EQ(abilities::normalize_url_for_open(bad).error().text, "hanya URL http/https yang didukung") << bad;
  }
}

}  // namespace
