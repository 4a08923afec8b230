#pragma once

#include <string>

#include "base/result.hpp"

namespace desktop {

// Puts the text on the GTK clipboard from any thread: the work happens on the
// main thread (GTK is not thread-safe) and the caller waits for it. The text
// is handed to the clipboard manager with gtk_clipboard_store where one runs,
// so it stays after we are gone.
base::Status write_clipboard_text(const std::string& text);

// Makes the process-wide launcher copy through the GTK clipboard (call it on
// the GTK thread); the
// command-line helpers (wl-copy, xclip, xsel) stay the fallback when this is
// never installed.
void install_clipboard_writer();

}  // namespace desktop
