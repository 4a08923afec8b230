#pragma once

// What start-up decides from the process's surroundings: why no display could
// be opened, and which program a start-at-login entry should name.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace desktop {

using EnvValue = std::function<std::optional<std::string>(const char* name)>;

// The text after "error while running tavizo application: " when GTK could
// not open an X11 display: it names what is missing and how to run the app.
std::string display_failure_text(const EnvValue& env);

// The program a start-at-login entry names: the running program when it is an
// installed one (it lives in a "bin" folder), else the installed `tavizo`
// found on PATH, else the running program's resolved path. A build-tree
// program is named only when nothing is installed.
std::filesystem::path autostart_program(const std::filesystem::path& running, const std::string& path_variable);

}  // namespace desktop
