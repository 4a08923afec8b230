#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "shell/app_ports.hpp"

namespace desktop {

// "alt+space" -> the shortcut's modifier set and key, and keybinder's "<Alt>space".
struct Accelerator {
  shell::Shortcut shortcut;
  std::string keybinder;  // "<Alt>space"
  std::string keysym;     // "space": the key whose release ends a hold
};
base::Result<Accelerator> parse_accelerator(std::string_view text);

// System-wide shortcuts on X11: keybinder grabs the press (main thread); a
// short-lived thread polls the key state until the key is up and reports the
// release there. A hold yields one pressed and one released, however long it
// lasts: the X server's auto-repeat presses are swallowed while a hold runs.
class GlobalShortcuts {
 public:
  GlobalShortcuts();
  ~GlobalShortcuts();
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // Fails with the shortcut service's message when the text does not parse,
  // the session has no X11 display, or another program holds the combination.
  base::Status add(std::string_view accelerator, shell::ShortcutHandler handler);

  struct Binding;

 private:
  std::vector<std::unique_ptr<Binding>> bindings_;
};

}  // namespace desktop
