#pragma once

namespace desktop {

struct AppCore;

// Creates the window `main` with its webview: the asset scheme, the injected
// bridge script and its message handler, navigation and permission policy,
// drops, automation. The window is realised but not shown, so the stored
// placement lands before it maps; the page starts loading.
void create_main_window(AppCore& core);

}  // namespace desktop
