/*
 * Tests the handoff of answers: whether a command's answer travels as a bare string or as JSON,
 * how text is put into sealed memory and read back under a size limit, and where the web extension
 * helper is found, either beside the program or under the install prefix.
 */
#include "desktop/handoff.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(HandoffBody, PlainStringAnswersTravelAsTheStringItselfEverythingElseAsJson) {
  struct Case {
    bool ok;
    std::string text;
    std::string form;
    std::string bytes;
  };
  // Only a resolved JSON string with no escapes, no raw control bytes and well-formed UTF-8 is
  // unwrapped, as ascii or utf-8. Anything else, and every rejection, keeps its text unchanged as
  // json.
  const Case cases[] = {
      {true, R"("TAVIZO_BACKUP::abc=")", "ascii", "TAVIZO_BACKUP::abc="},
      {true, "\"kopi \xE2\x98\x95\"", "utf-8", "kopi \xE2\x98\x95"},
      {true, R"("")", "ascii", ""},
      {true, R"("a\"b")", "json", R"("a\"b")"},  // an escape: the page parses it
      {true, R"("a\u0041")", "json", R"("a\u0041")"},
      {true, "\"a\tb\"", "json", "\"a\tb\""},  // a raw control character is no JSON string
      {true, "\"\xFF\"", "json", "\"\xFF\""},  // nor is ill-formed UTF-8
      {true, R"({"recent_messages":[]})", "json", R"({"recent_messages":[]})"},
      {true, R"(")", "json", R"(")"},
      {false, R"("not an answer")", "json", R"("not an answer")"},  // a rejection's text as it is
  };
  for (const auto& c : cases) {
    const auto body = desktop::handoff_body(c.ok, c.text);
    EXPECT_EQ(body.form, c.form) << c.text;
    EXPECT_EQ(body.bytes, c.bytes) << c.text;
  }
}

TEST(HandoffMemory, SealedMemoryReadsBackWholeAndCannotChange) {
  // 3 << 20 is 3,145,728 bytes.
  const std::string text(3 << 20, 'x');
  const int fd = desktop::sealed_memory(text);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(desktop::read_memory(fd, text.size()), text);
  // The limit is inclusive, so a limit one byte under the size yields nothing.
  EXPECT_EQ(desktop::read_memory(fd, text.size() - 1), std::nullopt);  // over the limit: nothing
  EXPECT_LT(write(fd, "y", 1), 0);                                     // sealed against writes
  EXPECT_NE(ftruncate(fd, 1), 0);                                      // and against shrinking
  EXPECT_EQ(desktop::read_memory(fd, text.size()), text);
  close(fd);

  // Empty text still gives a descriptor, and reading it with a limit of 0 gives an empty string
  // rather than nothing.
  const int empty = desktop::sealed_memory("");
  ASSERT_GE(empty, 0);
  EXPECT_EQ(desktop::read_memory(empty, 0), std::string());
  close(empty);
  // An invalid descriptor yields nothing.
  EXPECT_EQ(desktop::read_memory(-1, 10), std::nullopt);
}

TEST(HandoffHelper, FoundBesideTheProgramInTheBuildTreeElseInTheInstalledLibraryFolder) {
  // The process id keeps concurrent runs from sharing the folder.
  const fs::path root = fs::temp_directory_path() / ("tavizo-helper-" + std::to_string(getpid()));
  fs::remove_all(root);
  const auto touch = [](const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "";
  };
  const fs::path build = root / "build", prefix = root / "prefix";
  // There is no helper file beside the program yet, so nothing is found.
  EXPECT_EQ(desktop::web_extension_dir(build / "tavizo"), std::nullopt);
  touch(build / "webext" / desktop::kHelperFile);
  EXPECT_EQ(desktop::web_extension_dir(build / "tavizo"), build / "webext");

  // installed_helper_dir is relative to bin, so it is joined there and then normalised.
  const fs::path installed = (prefix / "bin" / desktop::installed_helper_dir()).lexically_normal();
  // A folder of its own in the prefix's library folder, beside bin/.
  EXPECT_TRUE(installed.string().starts_with((prefix / "lib").string() + "/")) << installed;
  EXPECT_EQ(installed.filename(), "webext");
  touch(prefix / "bin" / "tavizo");
  // With the program installed but no helper in either place, nothing is found.
  EXPECT_EQ(desktop::web_extension_dir(prefix / "bin" / "tavizo"), std::nullopt);
  touch(installed / desktop::kHelperFile);
  EXPECT_EQ(desktop::web_extension_dir(prefix / "bin" / "tavizo"), installed);
  fs::remove_all(root);
}

}  // namespace
