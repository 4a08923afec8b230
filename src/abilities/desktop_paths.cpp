/*
 * Finds the user's home folder, turns a path typed in the chat into a full path, decides whether a
 * path stays inside the home folder, and adds a scheme to a typed web address. user_home_dir gives
 * the home folder that expand_user_path and is_allowed_user_path take. expand_user_path only joins
 * text and resolves nothing, so links and ".." are settled by is_allowed_user_path.
 */
#include "abilities/desktop_paths.hpp"

#include <system_error>

#include "abilities/desktop_text.hpp"
#include "text/text.hpp"

namespace abilities {

namespace fs = std::filesystem;

namespace {

// An empty or non-UTF-8 value counts as unset, so user_home_dir falls through to USERPROFILE.
std::optional<fs::path> usable_dir(const std::optional<std::string>& value) {
  if (!value || value->empty() || !text::is_valid_utf8(*value)) return std::nullopt;
  return fs::path(*value);
}

// Whether `inner` equals `outer` or lies below it, whole component by component.
bool within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  // Both iterators advance together. Inner may be longer, but each component of outer must match
  // whole: outer "/home/a" against inner "/home/ab/x" fails at "ab", where a string prefix test
  // would pass.
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator of the home folder
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

std::optional<fs::path> canonical_or_none(const fs::path& p) {
  // The error_code overload turns a missing path into nullopt instead of an exception.
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec) return std::nullopt;
  return c;
}

}  // namespace

std::optional<fs::path> user_home_dir(const HomeVariables& vars) {
  if (auto home = usable_dir(vars.home)) return home;
  return usable_dir(vars.user_profile);
}

fs::path expand_user_path(std::string_view typed, const fs::path& home, const fs::path& working_dir) {
  std::string_view t = text::trim(typed);
  t = desktop_text::strip_chars(t, "\"");
  t = desktop_text::strip_chars(t, "'");
  if (t.starts_with("~/")) return home / fs::path(std::string(t.substr(2)));
  const fs::path p{std::string(t)};
  if (p.is_absolute()) return p;
  if (t.starts_with("./") || t.starts_with("../")) return (working_dir.empty() ? home : working_dir) / p;
  return home / p;
}

bool is_allowed_user_path(const fs::path& path, const fs::path& home) {
  // If home itself cannot be resolved, the raw home path is the root that is compared against.
  const fs::path root = canonical_or_none(home).value_or(home);
  // An existing path is fully resolved first, so a link or ".." that leads outside home is caught.
  if (auto c = canonical_or_none(path)) return within(*c, root);
  // Not there (yet). A link whose target is missing would let a write create
  // a file wherever it points: refused.
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) return false;
  const fs::path parent = path.parent_path();
  // A bare name with no folder part has no parent to check and is refused.
  if (parent.empty()) return false;
  const auto c = canonical_or_none(parent);
  return c && within(*c, root);
}

base::Result<std::string> normalize_url_for_open(std::string_view input) {
  const std::string_view t = text::trim(input);
  if (t.empty()) return base::fail(base::ErrorKind::invalid, "url kosong");
  if (t.starts_with("http://") || t.starts_with("https://")) return std::string(t);
  if (t.starts_with("www.")) return "https://" + std::string(t);
  const bool has_blank = desktop_text::split_white(t).size() > 1;
  if (t.find('.') != std::string_view::npos && !has_blank && t.find('/') == std::string_view::npos) {
    return "https://" + std::string(t);
  }
  return base::fail(base::ErrorKind::invalid, "hanya URL http/https yang didukung");
}

}  // namespace abilities
