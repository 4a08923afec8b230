// The arguments every command is read with, kept in tests/golden/arguments/
// <command>.json: "args" as the page sends them (the page's tests hold its
// argument types to them) and "decoded", what the command table reads out of
// them as [key, value] in the order its handler takes them. A key renamed, or
// two arguments read into each other's places, changes "decoded". To rewrite
// "decoded" after an intended change: TAVIZO_UPDATE_GOLDENS=1 and run this test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "shell/commands.hpp"

namespace {

using nlohmann::ordered_json;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ArgumentsGolden, EveryCommandReadsTheArgumentsOfItsGoldenFileInItsOrder) {
  const bool update = std::getenv("TAVIZO_UPDATE_GOLDENS") != nullptr;
  const std::filesystem::path dir = TAVIZO_ARGUMENTS_DIR;
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.insert(entry.path().stem().string());
  std::set<std::string> commands;
  for (const auto& spec : shell::command_table()) {
    const std::string name(spec.name);
    commands.insert(name);
    const auto path = dir / (name + ".json");
    const auto text = read_file(path);
    ASSERT_TRUE(ordered_json::accept(text)) << path << " is not JSON";
    ordered_json golden = ordered_json::parse(text);
    const nlohmann::json args = nlohmann::json::parse(golden["args"].dump());
    const auto decoded = spec.decode(shell::ArgReader(name, args));
    ASSERT_TRUE(decoded) << name << ": " << decoded.error();
    if (update) {
      golden["decoded"] = *decoded;
      std::ofstream(path, std::ios::binary) << golden.dump(2) << "\n";
      continue;
    }
    EXPECT_EQ(golden["decoded"].dump(2), decoded->dump(2)) << name << " reads its arguments otherwise than " << path;
  }
  EXPECT_EQ(files, commands);
}

}  // namespace
