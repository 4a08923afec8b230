#pragma once

#include <filesystem>

#include "base/result.hpp"

namespace desktop {

// Start at login as an XDG autostart entry in `config_dir`/autostart.
struct Autostart {
  std::filesystem::path config_dir;  // $XDG_CONFIG_HOME or ~/.config
  std::filesystem::path executable;  // the program to start
  std::filesystem::path entry() const;
  base::Status enable() const;
  base::Status disable() const;
  // The entry exists and the user has not switched it off in the desktop's
  // settings (Hidden=true or X-GNOME-Autostart-enabled=false, read as a key
  // file, so spacing and comments count as the desktop reads them).
  bool is_enabled() const;
};

}  // namespace desktop
