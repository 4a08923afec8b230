/*
 * Records the names of variables set for the app's helper processes and strips them from the
 * environment handed to other programs. A shared name list, guarded by a mutex, links the setter
 * to the two readers.
 */
#include "base/environment.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace base {

namespace {

std::mutex own_mutex;
std::vector<std::string>& own_names() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

bool set_for_own_helpers(std::string_view name, std::string_view value) {
  const std::string key(name);
  // A value that is already present is left alone and not recorded, so it passes on to started
  // programs as the user's own.
  if (std::getenv(key.c_str())) return false;
  if (setenv(key.c_str(), std::string(value).c_str(), 0) != 0) return false;
  std::lock_guard lock(own_mutex);
  auto& names = own_names();
  if (std::find(names.begin(), names.end(), key) == names.end()) names.push_back(key);
  return true;
}

std::vector<std::string> own_helper_variables() {
  std::lock_guard lock(own_mutex);
  return own_names();
}

std::vector<char*> environment_for_programs() {
  const std::vector<std::string> own = own_helper_variables();
  std::vector<char*> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text = *entry;
    const bool ours = std::any_of(own.begin(), own.end(), [&](const std::string& name) {
      // Requires '=' right after the name, so a recorded "FOO" drops "FOO=1" but keeps "FOOBAR=1".
      return text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=';
    });
    if (!ours) out.push_back(*entry);
  }
  out.push_back(nullptr);
  return out;
}

}  // namespace base
