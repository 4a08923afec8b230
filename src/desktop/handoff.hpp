#pragma once

// Large answers and arguments in shared memory, through the bridge's helper
// in the page's web process (src/webext): one message carrying a sealed
// memory file crosses instead of a script or a body that WebKit moves in
// 8 KiB pieces, so neither main loop stalls on a backup. The memory is
// written and read on the command thread; the main loop only passes the
// descriptor on. Without the helper the scheme's passes (transfer.hpp) carry
// the same payloads.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserMessage WebKitUserMessage;

namespace desktop {

struct AppCore;

// The helper's folder for a program at `program` (its own path): webext/
// beside it in the build tree, else the installed library folder relative to
// it. Nothing when neither holds the helper.
std::optional<std::filesystem::path> web_extension_dir(const std::filesystem::path& program);
// The installed helper folder relative to the program's folder ("../lib/tavizo/webext").
std::string_view installed_helper_dir();
// The helper's file name.
inline constexpr std::string_view kHelperFile = "libtavizo-bridge.so";

// How an answer lies in memory: the string itself when the answer is a JSON
// string the page can take as it stands (no escapes, well-formed UTF-8 without
// control characters), in the form "ascii" or "utf-8"; else ("json") its
// whole JSON text, or a rejection's text.
struct HandoffBody {
  std::string_view form;
  std::string_view bytes;
};
HandoffBody handoff_body(bool ok, std::string_view text);

// A sealed memory file holding `bytes`, or -1.
int sealed_memory(std::string_view bytes);
// The whole content of a memory file the page's process sent, at most
// `limit` bytes; nothing when it is larger or cannot be read.
std::optional<std::string> read_memory(int fd, std::size_t limit);

// Hands the answer of call `id` of `page` over in shared memory: written
// here (any thread), sent from the main loop. False when no memory could be
// had (the caller then answers its other way); `text` is taken when true.
bool hand_over_answer(AppCore& core, std::string page, std::int64_t id, bool ok, std::string& text);

// A call the helper sent with its large part in shared memory. Main thread.
int receive_handoff(WebKitWebView* view, WebKitUserMessage* message, void* core);

}  // namespace desktop
