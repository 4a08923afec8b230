// A .env file as the start-up loads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "check.hpp"
#include "shell/env.hpp"

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// The setter returns true so that parse_dotenv goes on to the end; count receives its return
// value, which must equal the number of variables collected.
Variables load(std::string_view text, std::size_t* count = nullptr) {
  Variables out;
  const std::size_t n = shell::parse_dotenv(text, [&](const std::string& name, const std::string& value) {
    out.emplace_back(name, value);
    return true;
  });
  if (count) *count = n;
  return out;
}

// A name needs a letter or underscore first, then letters, digits, underscores or dots: "A.b_1"
// passes, while "1A" and "" fail.
bool is_name(const std::string& name) {
  if (name.empty()) return false;
  const auto start = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!start(name[0])) return false;
  for (char c : name)
    if (!start(c) && !(c >= '0' && c <= '9') && c != '.') return false;
  return true;
}

// The variables written back in the double-quoted form.
std::string write(const Variables& variables) {
  std::string out;
  for (const auto& [name, value] : variables) {
    out += name + "=\"";
    for (char c : value) {
      // Escaping backslash and quote lets any loaded value survive the round trip; for example a"b
      // is written as "a\"b".
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
    out += "\"\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::size_t count = 0;
  const Variables variables = load(fuzz::as_text(data, size), &count);
  FUZZ_CHECK(count == variables.size());
  for (const auto& [name, value] : variables) {
    FUZZ_CHECK(is_name(name));
    FUZZ_CHECK(value.find('\0') == std::string::npos);
  }
  // What was loaded reads back the same.
  FUZZ_CHECK(load(write(variables)) == variables);

  // A setter that refuses stops the loading at that variable.
  std::size_t calls = 0;
  const std::size_t stopped = shell::parse_dotenv(fuzz::as_text(data, size),
                                                  [&](const std::string&, const std::string&) { return ++calls < 2; });
  FUZZ_CHECK(stopped == std::min<std::size_t>(variables.size(), 1));
  return 0;
}
