/*
 * Builds the message shown when GTK cannot open a display, and picks the program a start-at-login
 * entry should run. display_failure_text reads the environment only through its EnvValue callback,
 * so it can be fed fixed values.
 */
#include "desktop/startup_checks.hpp"

#include <unistd.h>

#include <string_view>
#include <system_error>

namespace desktop {

namespace fs = std::filesystem;

std::string display_failure_text(const EnvValue& env) {
  const auto display = env("DISPLAY");
  const auto wayland = env("WAYLAND_DISPLAY");
  const bool has_display = display && !display->empty();
  const bool has_wayland = wayland && !wayland->empty();
  // A variable set but empty counts as unset: DISPLAY="" with WAYLAND_DISPLAY=wayland-0 takes this
  // branch.
  if (!has_display && has_wayland) {
    return "only a Wayland display (WAYLAND_DISPLAY=" + *wayland +
           ") is available, and Tavizo draws its window through X11. Enable XWayland in your desktop session, "
           "or set DISPLAY to its X display (for example DISPLAY=:0), and start Tavizo again";
  }
  if (!has_display) {
    return "no display is set: DISPLAY is empty. Tavizo needs an X11 display: start it from a desktop session "
           "(X11, or Wayland with XWayland), or set DISPLAY (for example DISPLAY=:0)";
  }
  return "cannot open the X11 display " + *display +
         ". Check that the X server (or XWayland) is running and that this user may connect to it "
         "(XAUTHORITY), then start Tavizo again";
}

namespace {

bool is_program(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

fs::path autostart_program(const fs::path& running, const std::string& path_variable) {
  // Example: /usr/bin/tavizo is returned as it is; ./build/tavizo goes on to the PATH search.
  if (running.has_parent_path() && running.parent_path().filename() == "bin") return running;
  std::string_view rest(path_variable);
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    // Example PATH "/usr/local/bin::bin:/usr/bin": the empty and relative entries are skipped, so
    // /usr/local/bin/tavizo and then /usr/bin/tavizo are tried.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // Only absolute entries: a relative one means something else at login.
    if (entry.empty() || entry.front() != '/') continue;
    const fs::path candidate = fs::path(entry) / "tavizo";
    if (is_program(candidate)) {
      std::error_code ec;
      const auto resolved = fs::canonical(candidate, ec);
      // The first executable regular file wins; if canonical fails, its unresolved path is used.
      return ec ? candidate : resolved;
    }
  }
  // Nothing suitable on PATH: the running program's path, unchanged.
  return running;
}

}  // namespace desktop
