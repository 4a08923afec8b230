/*
 * Tests the dotenv support: `parse_dotenv` passes each name/value pair to a callback and stops at
 * the first unparsable line or at the first refused pair. `find_dotenv` walks upwards from a start
 * directory to the nearest regular `.env` file. `load_dotenv_from` joins the search, the parse and
 * a setter. The last tests check that loaded values replace the process environment and reach
 * `ai_config_from_env`, and that a missing start or an empty file sets nothing.
 */
#include "shell/env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/ai_config_env.hpp"
#include "support/temp_dir.hpp"

namespace {

using Vars = std::vector<std::pair<std::string, std::string>>;

// Collects pairs in file order; the callback always returns true, so only a bad line can end the
// parse early.
Vars parse(std::string_view text) {
  Vars vars;
  shell::parse_dotenv(text, [&](const std::string& n, const std::string& v) {
    vars.emplace_back(n, v);
    return true;
  });
  return vars;
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  // Binary mode writes "\r\n" and the byte-order mark bytes unchanged, so the parser sees them.
  std::ofstream out(path, std::ios::binary);
  out << content;
}

struct ParseCase {
  const char* name;
  std::string text;
  Vars expected;
};

TEST(Dotenv, ParsesLinesQuotesAndComments) {
  const std::vector<ParseCase> cases = {
      {"plain", "A=1\nB=two\n", {{"A", "1"}, {"B", "two"}}},
      {"crlf and no final newline", "A=1\r\nB=2", {{"A", "1"}, {"B", "2"}}},
      {"comments and blank lines", "# top\n\n  # indented\nA=1 # trailing\n", {{"A", "1"}}},
      {"hash inside a bare value is kept", "KEY=abc#def\n", {{"KEY", "abc#def"}}},
      {"blanks around = and export", "export  A = spaced value  \n", {{"A", "spaced value"}}},
      {"empty value", "A=\nB=\"\"\n", {{"A", ""}, {"B", ""}}},
      {"single quotes are literal", "A='x \\n $B # not comment'\n", {{"A", "x \\n $B # not comment"}}},
      {"double quotes take escapes", "A=\"l1\\nl2 \\\"q\\\" \\\\ \\$x\"\n", {{"A", "l1\nl2 \"q\" \\ $x"}}},
      {"quoted value over two lines", "A=\"one\ntwo\"\nB=3\n", {{"A", "one\ntwo"}, {"B", "3"}}},
      {"no expansion", "A=1\nB=${A}-$A\n", {{"A", "1"}, {"B", "${A}-$A"}}},
      {"byte-order mark skipped",
       "\xEF\xBB\xBF"
       "A=1\n",
       {{"A", "1"}}},
      {"value keeps = and quotes inside", "URL=a=b\"c\n", {{"URL", "a=b\"c"}}},
      // The first line that cannot be parsed ends loading; earlier lines stay.
      {"line without =", "A=1\nnot a line\nB=2\n", {{"A", "1"}}},
      {"bad name", "A=1\n1X=2\nB=3\n", {{"A", "1"}}},
      {"unterminated quote", "A=1\nB=\"open\nC=3\n", {{"A", "1"}}},
      {"junk after a closing quote", "A='x' y\nB=2\n", {}},
      {"bad first line", "=1\nA=2\n", {}},
  };
  // Each case's name goes into the failure message, since one failing case does not stop the loop.
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.text), c.expected) << c.name;
  }
}

TEST(Dotenv, StopsWhenAVariableCannotBeSet) {
  Vars seen;
  // The count is the number of pairs accepted: A is set, B is refused and ends parsing, so C is
  // never offered and the count is 1.
  const auto count = shell::parse_dotenv("A=1\nB=2\nC=3\n", [&](const std::string& n, const std::string& v) {
    if (n == "B") return false;
    seen.emplace_back(n, v);
    return true;
  });
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(seen, (Vars{{"A", "1"}}));
}

TEST(Dotenv, FindsTheNearestFileUpwards) {
  testing_support::TempDir tmp;
  const auto child = tmp.path() / "a" / "b";
  std::filesystem::create_directories(child);

  write_file(tmp.path() / ".env", "WHERE=root\n");
  // The start is tmp/a/b, and neither b nor a holds a `.env`, so the search reaches tmp.
  EXPECT_EQ(shell::find_dotenv(child), tmp.path() / ".env");

  // A directory named .env is not a file: the search goes on upwards.
  std::filesystem::create_directories(tmp.path() / "a" / ".env");
  EXPECT_EQ(shell::find_dotenv(child), tmp.path() / ".env");

  write_file(child / ".env", "WHERE=child\n");
  // The start directory's own file is now the nearest and wins over the parent's.
  EXPECT_EQ(shell::find_dotenv(child), child / ".env");
}

// The file found first wins; its values replace the process environment, so
// the model settings read afterwards see them.
TEST(Dotenv, ParentFileOverridesTheEnvironmentAndReachesAiConfig) {
  testing_support::TempDir tmp;
  const auto child = tmp.path() / "work";
  std::filesystem::create_directories(child);
  write_file(tmp.path() / ".env", "OPENAI_API_KEY=from-dotenv\nKESTO_LLM_MODEL=file-only-model\n");

  // The old key is saved so it can be restored at the end.
  const char* old_key = std::getenv("OPENAI_API_KEY");
  const std::optional<std::string> saved = old_key ? std::optional<std::string>(old_key) : std::nullopt;
  ::setenv("OPENAI_API_KEY", "from-process", 1);
  ::unsetenv("KESTO_LLM_MODEL");

  // The setter overwrites the "from-process" value, so the file value wins over the environment.
  shell::load_dotenv_from(child, shell::process_env_setter());
  const auto config = shell::ai_config_from_env();
  EXPECT_EQ(config.openai_api_key, "from-dotenv");
  EXPECT_EQ(config.llm_model, "file-only-model");

  ::unsetenv("KESTO_LLM_MODEL");
  // Puts the key back as it was before the test.
  if (saved) {
    ::setenv("OPENAI_API_KEY", saved->c_str(), 1);
  } else {
    ::unsetenv("OPENAI_API_KEY");
  }
}

TEST(Dotenv, MissingOrUnreadableFileChangesNothing) {
  testing_support::TempDir tmp;
  int calls = 0;
  const shell::EnvSetter count = [&](const std::string&, const std::string&) {
    ++calls;
    return true;
  };
  // A start directory that does not exist finds no file, so the setter is never called.
  shell::load_dotenv_from(tmp.path() / "nowhere", count);  // a start that does not exist
  std::filesystem::create_directories(tmp.path() / "x");
  write_file(tmp.path() / "x" / ".env", "\xEF\xBB\xBF");
  // The file holds only a byte-order mark, so it yields no pairs.
  shell::load_dotenv_from(tmp.path() / "x", count);
  EXPECT_EQ(calls, 0);
}

}  // namespace
