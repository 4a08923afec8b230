#pragma once

// The names the program and the bridge's helper in the page's web process
// (src/webext) both speak: our origin, the messages between them, the paths
// of our scheme and the page's globals. Both build from this header alone, so
// it needs nothing but the standard library. The injected script gets the
// names it needs from its settings (bridge_user_script), never spelling them
// itself; the page's own code gets the shell global's name from this header
// when it is built (frontend/vite.config.ts).

#include <cstddef>
#include <string_view>

namespace desktop {

// Our embedded pages live at this scheme and origin.
inline constexpr std::string_view kAppScheme = "tavizo";
inline constexpr std::string_view kAppOrigin = "tavizo://localhost";

// True for URLs of our origin ("tavizo://localhost" alone, or followed by a
// path, a query or a fragment): "tavizo://localhost.example" is not ours.
constexpr bool is_own_origin(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return false;
  if (uri.size() == kAppOrigin.size()) return true;
  const char next = uri[kAppOrigin.size()];
  return next == '/' || next == '?' || next == '#';
}

// Name of the WebKit script-message handler the injected script posts to.
inline constexpr const char* kMessageHandler = "tavizo";

// Messages between the program and its helper, each with one sealed memory
// file: an answer for the page (program to helper), a call with its large
// part (helper to program).
inline constexpr const char* kAnswerMessage = "tavizo.answer";
inline constexpr const char* kCallMessage = "tavizo.call";
// Their parameters, as GVariant types. An answer: (page, call id, ok, form,
// length), the length in UTF-16 code units as the page counts it. A call:
// (the bridge message's JSON without its large part).
inline constexpr const char* kAnswerParams = "(sdbsd)";
inline constexpr const char* kCallParams = "(s)";
// What an answer's memory holds: the answer's string itself in one of two
// encodings, or its whole JSON text (also a rejection's text).
inline constexpr std::string_view kAsciiForm = "ascii";
inline constexpr std::string_view kUtf8Form = "utf-8";
inline constexpr std::string_view kJsonForm = "json";
// The name the memory files carry (seen in /proc/PID/fd).
inline constexpr const char* kMemoryName = "tavizo-bridge";

// Paths of our scheme where large payloads cross when the helper does not
// run, each followed by a pass of the ticket store: GET an answer, POST a
// call's arguments.
inline constexpr std::string_view kAnswerPath = "/.bridge/answer/";
inline constexpr std::string_view kUploadPath = "/.bridge/call/";

// Set to "1" in the environment, both sides note each crossing of a large
// payload on standard error.
inline constexpr const char* kTraceVariable = "TAVIZO_BRIDGE_TRACE";

// The largest arguments a call may hand over, in bytes (either road).
inline constexpr std::size_t kMaxUpload = 128u << 20;

// The page's globals. The shell the page's own code calls ({invoke, listen});
// the object the program's scripts and the helper settle calls through
// ({settle, deliver, upload, emit}); the helper's functions, which the
// injected script takes and removes before the page's own scripts run.
inline constexpr const char* kShellGlobal = "__TAVIZO_SHELL__";
inline constexpr const char* kIpcGlobal = "__TAVIZO_SHELL_IPC__";
inline constexpr const char* kNativeGlobal = "__TAVIZO_SHELL_NATIVE__";

// The methods of the IPC global. The program's scripts settle a call (its
// answer in the script, or behind a pass), have the page upload a call's
// arguments behind a pass, and emit an event; the helper delivers an answer
// in shared memory.
inline constexpr const char* kSettleMethod = "settle";
inline constexpr const char* kUploadMethod = "upload";
inline constexpr const char* kEmitMethod = "emit";
inline constexpr const char* kDeliverMethod = "deliver";

// The helper's functions under the native global: a call's large part is
// begun, appended to piece by piece and finished (or dropped); an answer in
// shared memory is read and released, or sent back again as a call's part.
inline constexpr const char* kNativeBegin = "begin";
inline constexpr const char* kNativeAppend = "append";
inline constexpr const char* kNativeFinish = "finish";
inline constexpr const char* kNativeDrop = "drop";
inline constexpr const char* kNativeRead = "read";
inline constexpr const char* kNativeRelease = "release";
inline constexpr const char* kNativeAgain = "again";

}  // namespace desktop
