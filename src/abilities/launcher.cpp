/*
 * Maps app keys to the program names tried for them, and applies the argument checks before a
 * program or target reaches a SystemLauncher.
 */
#include "abilities/launcher.hpp"

#include "text/text.hpp"

namespace abilities {

namespace {

struct AppPrograms {
  std::string_view key;
  std::vector<std::string_view> programs;
};

// The app keys of the recogniser and the Linux programs that stand for them.
const AppPrograms kAppPrograms[] = {
    {"edge", {"microsoft-edge", "microsoft-edge-stable"}},
    {"brave", {"brave-browser", "brave"}},
    {"slack", {"slack"}},
    {"figma", {"figma-linux", "figma"}},
    {"chrome", {"google-chrome", "chromium", "chromium-browser"}},
    {"safari", {"safari"}},
    {"vscode", {"code", "codium"}},
    {"notion", {"notion-app", "notion"}},
    {"firefox", {"firefox", "firefox-esr"}},
    {"spotify", {"spotify"}},
    {"calendar", {"gnome-calendar", "korganizer"}},
    {"terminal", {"x-terminal-emulator", "gnome-terminal", "konsole", "xterm"}},
    {"notes_editor", {"gnome-text-editor", "gedit", "kate", "mousepad"}},
    {"file_manager", {"nautilus", "dolphin", "thunar", "nemo", "pcmanfm"}},
};

// Empty text and text holding a NUL byte cannot be passed as one C-string argument.
bool can_travel_as_one_argument(std::string_view s) {
  return !s.empty() && s.find('\0') == std::string_view::npos;
}

}  // namespace

// Keys compare exactly, so "Chrome" returns ["Chrome"]. The result is never empty, which the
// front() in launch_named_app relies on.
std::vector<std::string> programs_for_app_key(std::string_view key) {
  for (const AppPrograms& row : kAppPrograms) {
    if (row.key == key) return {row.programs.begin(), row.programs.end()};
  }
  return {std::string(key)};
}

// For "vscode" with only "codium" installed, "codium" is started and returned. With neither
// installed, "code" is tried, so spawn reports the system's error.
base::Result<std::string> launch_named_app(SystemLauncher& launcher, std::string_view key) {
  const std::vector<std::string> programs = programs_for_app_key(key);
  std::string program = programs.front();
  for (const std::string& candidate : programs) {
    if (launcher.has_program(candidate)) {
      program = candidate;
      break;
    }
  }
  if (!can_travel_as_one_argument(program)) return base::fail(base::ErrorKind::invalid, std::string(kUnsafeTarget));
  TRY(launcher.spawn({program}));
  return program;
}

base::Status open_with_system(SystemLauncher& launcher, const std::string& target) {
  if (!can_travel_as_one_argument(target) || target.starts_with('-')) {
    return base::fail(base::ErrorKind::invalid, std::string(kUnsafeTarget));
  }
  return launcher.open(target);
}

base::Status open_path_with_system(SystemLauncher& launcher, const std::string& path) {
  // Checks UTF-8 first, then applies the same refusals as open_with_system.
  if (!text::is_valid_utf8(path)) return base::fail(base::ErrorKind::invalid, "path tidak valid unicode");
  return open_with_system(launcher, path);
}

}  // namespace abilities
