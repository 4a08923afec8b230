#pragma once

// The home folder, paths typed in the chat, and the rule that keeps the
// desktop actions inside the home folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace abilities {

// The values of HOME and USERPROFILE (unset: nothing).
struct HomeVariables {
  std::optional<std::string> home;
  std::optional<std::string> user_profile;
};

// HOME when it is set, not empty and valid UTF-8; else USERPROFILE by the same rule.
std::optional<std::filesystem::path> user_home_dir(const HomeVariables& vars);

// "~/x" -> home/x; an absolute path stays; "./x" and "../x" are taken from the
// working folder (the home folder when it is unknown); anything else lies in
// the home folder. Quotes around the typed path are dropped. Nothing is resolved.
std::filesystem::path expand_user_path(std::string_view typed, const std::filesystem::path& home,
                                       const std::filesystem::path& working_dir);

// True when the path, with links and ".." resolved, lies inside the home folder
// (compared by whole components; home itself counts). A path that does not
// exist yet is judged by its folder, which must exist; a dangling link is refused.
bool is_allowed_user_path(const std::filesystem::path& path, const std::filesystem::path& home);

// "https://..." and "http://..." stay; "www.x" and a bare "x.y" host gain
// "https://"; anything else is refused ("url kosong", "hanya URL http/https yang didukung").
base::Result<std::string> normalize_url_for_open(std::string_view text);

}  // namespace abilities
