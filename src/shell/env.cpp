/*
 * Connects the process environment to the lookup and setter functions and loads a .env file
 * through the setter. load_dotenv_from uses find_dotenv to walk up from a start directory, reads
 * the whole file as bytes and passes the text to parse_dotenv. parse_dotenv drives a Parser that
 * steps through the text one logical line at a time. Blank and comment lines carry no variable;
 * each assignment's name and value go to the setter in file order. The parser keeps a single
 * position in the text, and a bad line sets its failed flag and ends the loop.
 */
#include "shell/env.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace shell {

EnvLookup process_env() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a NUL-terminated name, which a string_view does not promise, so the name is
    // copied into a std::string first.
    const std::string key(name);
    if (const char* value = std::getenv(key.c_str())) return std::string(value);
    return std::nullopt;
  };
}

EnvSetter process_env_setter() {
  // The final 1 tells setenv to overwrite an existing value; setenv returns 0 on success.
  return
      [](const std::string& name, const std::string& value) { return ::setenv(name.c_str(), value.c_str(), 1) == 0; };
}

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool is_name_start(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_name_char(char c) {
  return is_name_start(c) || (c >= '0' && c <= '9') || c == '.';
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // One logical line. Returns false at the end of the text or on a malformed line.
  bool next(std::string& name, std::string& value, bool& has_var) {
    has_var = false;
    skip_blanks();
    if (at_end()) return false;
    if (at_line_end()) {
      skip_line_end();
      return true;
    }
    if (peek() == '#') {
      skip_to_line_end();
      skip_line_end();
      return true;
    }
    // "export" counts as a prefix only when a blank follows it, so "export=1" and "exported=1" are
    // read as plain names.
    if (text_.substr(pos_).starts_with("export") && pos_ + 6 < text_.size() && is_blank(text_[pos_ + 6])) {
      pos_ += 6;
      skip_blanks();
    }
    // A name starts with a letter or underscore and goes on with letters, digits, underscores and
    // dots; "1X=a" fails here.
    if (at_end() || !is_name_start(peek())) return fail();
    const std::size_t start = pos_;
    while (!at_end() && is_name_char(peek())) ++pos_;
    name.assign(text_.substr(start, pos_ - start));
    skip_blanks();
    // "A B=1" fails here: the name is "A", and after the blanks comes 'B', not '='.
    if (at_end() || peek() != '=') return fail();
    ++pos_;
    skip_blanks();
    value.clear();
    if (!at_end() && peek() == '\'') {
      // A quoted value must end its line, so "A='x' y" fails on the y after the closing quote.
      if (!single_quoted(value) || !rest_of_line_empty()) return fail();
    } else if (!at_end() && peek() == '"') {
      if (!double_quoted(value) || !rest_of_line_empty()) return fail();
    } else {
      bare(value);
    }
    skip_line_end();
    has_var = true;
    return true;
  }

  bool failed() const { return failed_; }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  bool at_line_end() const {
    // A '\r' ends a line only before '\n' or at the end of the text; elsewhere it is ordinary
    // text. Callers check at_end before calling this, since peek reads the current character.
    return peek() == '\n' || (peek() == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] == '\n'));
  }
  void skip_blanks() {
    while (!at_end() && is_blank(peek())) ++pos_;
  }
  void skip_to_line_end() {
    while (!at_end() && !at_line_end()) ++pos_;
  }
  void skip_line_end() {
    if (at_end()) return;
    if (peek() == '\r') ++pos_;
    if (!at_end() && peek() == '\n') ++pos_;
  }
  bool fail() {
    failed_ = true;
    return false;
  }

  bool single_quoted(std::string& out) {
    ++pos_;
    // Everything up to the next single quote is taken literally, newlines included. No escape can
    // put a single quote inside the value.
    const std::size_t close = text_.find('\'', pos_);
    if (close == std::string_view::npos) return false;
    out.assign(text_.substr(pos_, close - pos_));
    pos_ = close + 1;
    return true;
  }

  bool double_quoted(std::string& out) {
    ++pos_;
    while (!at_end()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      // A backslash as the very last character leaves the string unclosed, and the line fails.
      if (at_end()) return false;
      const char e = text_[pos_++];
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case '"':
        case '\\':
        case '$':
        case '\'':
          out.push_back(e);
          break;
        // Unknown escapes keep their backslash, so "\d" stays the two characters backslash and d.
        default:
          out.push_back('\\');
          out.push_back(e);
      }
    }
    return false;
  }

  // After a closing quote only blanks and a comment may follow on the line.
  bool rest_of_line_empty() {
    skip_blanks();
    if (at_end() || at_line_end()) return true;
    if (peek() == '#') {
      skip_to_line_end();
      return true;
    }
    return false;
  }

  void bare(std::string& out) {
    const std::size_t start = pos_;
    std::size_t end = pos_;
    while (!at_end() && !at_line_end()) {
      const char c = peek();
      // '#' starts a comment only at the start of the value or after a blank. "A=x#y" gives "x#y",
      // "A=x #y" gives "x", and "A=#y" gives an empty value.
      if (c == '#' && (pos_ == start || is_blank(text_[pos_ - 1]))) {
        skip_to_line_end();
        break;
      }
      ++pos_;
      // end moves only past non-blank characters, so trailing blanks fall outside the value.
      if (!is_blank(c)) end = pos_;
    }
    out.assign(text_.substr(start, end - start));
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace

std::size_t parse_dotenv(std::string_view text, const EnvSetter& set) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Parser parser(text);
  std::string name;
  std::string value;
  bool has_var = false;
  std::size_t count = 0;
  // next returns false both at the end and on a malformed line, and failed() is not consulted, so
  // the caller sees only the count.
  while (parser.next(name, value, has_var)) {
    // Blank and comment lines return true with has_var false; they are skipped and not counted.
    if (!has_var) continue;
    // The environment cannot hold a NUL; such a value ends loading like a bad line.
    if (value.find('\0') != std::string::npos || !set(name, value)) break;
    ++count;
  }
  return count;
}

std::optional<std::filesystem::path> find_dotenv(const std::filesystem::path& start) {
  std::error_code ec;
  std::filesystem::path dir = start;
  while (true) {
    const std::filesystem::path candidate = dir / ".env";
    // An error from is_regular_file goes into ec and counts as no file, so the search goes on
    // upward.
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    // The root is its own parent, which ends the walk there. A relative start such as "a/b" ends
    // after checking "a", since "a" has no parent path.
    if (!dir.has_parent_path() || dir.parent_path() == dir) return std::nullopt;
    dir = dir.parent_path();
  }
}

void load_dotenv_from(const std::filesystem::path& start, const EnvSetter& set) {
  const auto found = find_dotenv(start);
  if (!found) return;
  // Binary mode keeps '\r' bytes as they are; the parser treats "\r\n" as a line end itself.
  std::ifstream in(*found, std::ios::binary);
  if (!in) return;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return;
  // The number of variables set is not used here.
  parse_dotenv(buffer.str(), set);
}

}  // namespace shell
