#pragma once

// Variables the app sets for the helper processes WebKit starts for it (its
// web and network processes), which read them when they start. They tune
// those processes for this app's small view and are nobody else's business:
// a program started on the user's behalf (a browser, an editor, a file
// opener) gets the environment without them, as if the app had not been
// there. A value the user set themselves is kept, and passed on as theirs.

#include <string>
#include <string_view>
#include <vector>

namespace base {

// Sets `name` to `value` unless it is set already; false when the user's own
// value is kept. Called on the main thread before other threads start
// programs.
bool set_for_own_helpers(std::string_view name, std::string_view value);

// The names set by set_for_own_helpers, in the order they were set.
std::vector<std::string> own_helper_variables();

// The environment for a program started on the user's behalf: the process's
// own without the variables above, null-terminated. The entries point into
// the process's environment, so the list holds until the environment changes.
std::vector<char*> environment_for_programs();

}  // namespace base
