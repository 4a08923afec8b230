#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Reads one environment variable; nullopt when it is not set. Logic takes one
// of these instead of calling getenv, so tests hand in a map.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment through getenv.
EnvLookup process_env();

// Sets one variable (replacing an existing value); false when it cannot be set.
using EnvSetter = std::function<bool(const std::string& name, const std::string& value)>;

// setenv(name, value, 1).
EnvSetter process_env_setter();

// Parses a .env text and hands each variable to `set` in file order. A UTF-8
// byte-order mark at the start is skipped. Supported lines: blank lines,
// `# comments`, `NAME=value` with an optional `export ` prefix, blanks around
// the `=`, values bare (an inline ` #` starts a comment, trailing blanks are
// dropped), in single quotes (literal) or in double quotes (\n \t \r \" \\ \$
// escapes); quoted values may span lines. No variable expansion: a `$` is kept
// as written, so keys containing it arrive intact.
// Stops silently at the first line that cannot be parsed (or whose variable
// cannot be set); the variables before it stay set. Returns the number set.
std::size_t parse_dotenv(std::string_view text, const EnvSetter& set);

// The first regular file named `.env` in `start` or one of its ancestors.
std::optional<std::filesystem::path> find_dotenv(const std::filesystem::path& start);

// Finds the .env file from `start` upwards and loads it through `set`.
// A missing or unreadable file is ignored.
void load_dotenv_from(const std::filesystem::path& start, const EnvSetter& set);

}  // namespace shell
