#pragma once

// The SystemLauncher of a Linux desktop: programs start from an argument
// vector (never through a shell) in a session of their own, reaped by the
// system; targets open through xdg-open (or gio); text reaches the clipboard
// through the desktop layer's GTK clipboard when one is installed, else
// through wl-copy, xclip or xsel.

#include <functional>
#include <mutex>
#include <string>

#include "abilities/launcher.hpp"

namespace abilities {

class LinuxLauncher final : public SystemLauncher {
 public:
  using ClipboardWriter = std::function<base::Status(const std::string& text)>;

  bool has_program(std::string_view program) const override;
  base::Status spawn(const std::vector<std::string>& argv) override;
  base::Status open(const std::string& target) override;
  base::Status copy_to_clipboard(const std::string& text) override;

  // The desktop layer's clipboard (GTK, on the main thread); empty: the
  // command-line helpers.
  void set_clipboard_writer(ClipboardWriter writer);

 private:
  mutable std::mutex mutex_;
  ClipboardWriter clipboard_;
};

// The process-wide launcher.
LinuxLauncher& system_launcher();

// The full path of a program found on PATH (or the name itself when it holds a
// "/" and is executable); empty when there is none.
std::string find_program(std::string_view program);

// Starts argv detached: a child forks the program in its own session and
// leaves at once, so the program is reaped by the system and outlives us.
// Answers once the program's image is running, or with the reason it is not.
base::Status spawn_detached(const std::vector<std::string>& argv);

// Starts argv with the bytes on its standard input, waits for it to end and
// answers its exit status.
base::Result<int> run_with_input(const std::vector<std::string>& argv, std::string_view input);

}  // namespace abilities
