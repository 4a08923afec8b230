#pragma once

// Starting programs and opening targets the way a double-click would: the port
// the desktop actions go through (the Linux implementation is in
// launcher_linux.hpp; tests use a fake), and the launching rules on top of it.

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace abilities {

class SystemLauncher {
 public:
  virtual ~SystemLauncher() = default;

  // Whether the program can be started: found on the search path, or an
  // executable file when the name holds a "/".
  virtual bool has_program(std::string_view program) const = 0;
  // Starts argv[0] with the other items as its arguments, detached from us
  // and reaped; never through a shell. Only a failure to start is an error
  // (the system's text).
  virtual base::Status spawn(const std::vector<std::string>& argv) = 0;
  // Opens a URL, a "spotify:" link, a file or a folder with the desktop's
  // default handler; the target reaches the handler as one literal argument.
  virtual base::Status open(const std::string& target) = 0;
  // Puts the text on the clipboard, so that it stays there after we are gone
  // where a clipboard manager runs.
  virtual base::Status copy_to_clipboard(const std::string& text) = 0;
};

// The Linux programs an app key may start, in order of preference; a name that
// is not a key is its own only program.
std::vector<std::string> programs_for_app_key(std::string_view key);

// Starts the app key's first program that is there (or its first one, so that
// the failure carries the system's text); answers the program name started.
base::Result<std::string> launch_named_app(SystemLauncher& launcher, std::string_view key);

// Opens a target taken from the chat. A target that could be read as an
// option of the handler (a leading "-") or that cannot travel as one
// argument (a NUL byte) is refused.
base::Status open_with_system(SystemLauncher& launcher, const std::string& target);

// Opens a file or folder; its path must be valid UTF-8 ("path tidak valid unicode").
base::Status open_path_with_system(SystemLauncher& launcher, const std::string& path);

// The error text for a target that cannot be handed over literally.
inline constexpr std::string_view kUnsafeTarget = "target tidak bisa dibuka dengan aman";

}  // namespace abilities
