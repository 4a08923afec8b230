// The bridge's helper inside the page's web process. Large answers and
// arguments cross between the program and our page as one message carrying a
// sealed memory file instead of a script or a body that WebKit moves in 8 KiB
// pieces on the main loops of both processes: the program writes an answer
// into memory off its main loop and hands over the descriptor; here the
// memory is mapped and the page reads it as strings, a piece per turn. The page writes a large argument string into a
// memory file the same way, a piece per turn, through the functions defined below, and the descriptor goes to the
// program. No step holds the page's thread for long: a fresh 20 MiB buffer alone costs tens of milliseconds of page
// faults. A string answer the page sends straight back goes as the memory file it came in.
//
// It serves only the main frame of our own origin, and takes descriptors
// only from the program (WebKit delivers a page's user messages from the UI
// process alone).

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "desktop/bridge_protocol.hpp"

namespace {

using desktop::kAnswerMessage;
using desktop::kAnswerParams;
using desktop::kCallMessage;
using desktop::kCallParams;
using desktop::kDeliverMethod;
using desktop::kIpcGlobal;
using desktop::kMemoryName;
using desktop::kNativeAgain;
using desktop::kNativeAppend;
using desktop::kNativeBegin;
using desktop::kNativeDrop;
using desktop::kNativeFinish;
using desktop::kNativeGlobal;
using desktop::kNativeRead;
using desktop::kNativeRelease;
// The program never sends more (its largest answer is a backup of at most 60 MiB).
constexpr goffset kMaxAnswer = goffset{256} << 20;

// The largest argument a call may hand over; the program refuses more anyway.
constexpr off_t kMaxCall = static_cast<off_t>(desktop::kMaxUpload);
// What the memory files being written may hold together. The page writes
// one large argument at a time, so this only stops a page that begins calls
// and never finishes them; a call is never dropped for its neighbours.
constexpr off_t kMaxOpenCallBytes = 2 * kMaxCall;
// What the answers waiting to be read may hold together; an answer past it
// is refused at once, never one the page is still reading.
constexpr std::size_t kMaxOpenAnswerBytes = std::size_t{1} << 30;

WebKitWebExtension* extension = nullptr;
// A memory file being written, with the page that writes it.
struct OpenCall {
  int fd = -1;
  guint page = 0;  // the web page's id
  off_t bytes = 0;
};
std::map<int, OpenCall> open_calls;  // by handle
int next_handle = 1;

bool own_uri(const char* uri) {
  return uri && desktop::is_own_origin(uri);
}

bool own_page(WebKitWebPage* page) {
  return page && own_uri(webkit_web_page_get_uri(page));
}

bool seal(int fd) {
  return fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

void drop_call(int handle) {
  if (auto it = open_calls.find(handle); it != open_calls.end()) {
    close(it->second.fd);
    open_calls.erase(it);
  }
}

off_t open_call_bytes() {
  off_t total = 0;
  for (const auto& [handle, call] : open_calls) total += call.bytes;
  return total;
}

WebKitWebPage* calling_page(gpointer data) {
  WebKitWebPage* page = webkit_web_extension_get_page(extension, GPOINTER_TO_UINT(data));
  return own_page(page) ? page : nullptr;
}

// begin() -> a handle for a new call's memory, or 0.
int begin_call(gpointer data) {
  if (!calling_page(data)) return 0;
  const int fd = memfd_create(kMemoryName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return 0;
  const int handle = next_handle++;
  open_calls[handle] = OpenCall{fd, GPOINTER_TO_UINT(data), 0};
  return handle;
}

// append(handle, piece): the piece's UTF-8 added to the call's memory.
gboolean append_call(int handle, JSCValue* piece, gpointer data) {
  const auto it = open_calls.find(handle);
  if (!calling_page(data) || it == open_calls.end() || !jsc_value_is_string(piece)) return FALSE;
  GBytes* bytes = jsc_value_to_string_as_bytes(piece);
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  OpenCall& call = it->second;
  const auto more = static_cast<off_t>(size);
  bool ok = call.bytes + more <= kMaxCall && open_call_bytes() + more <= kMaxOpenCallBytes;
  for (gsize done = 0; ok && done < size;) {
    const ssize_t wrote = write(call.fd, text + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0)
      ok = false;
    else
      done += static_cast<gsize>(wrote);
  }
  if (ok) call.bytes += more;
  g_bytes_unref(bytes);
  if (!ok) drop_call(handle);
  return ok;
}

// The call described by `head` (the bridge message as JSON) goes to the
// program with the sealed memory file `fd`, which the message takes.
void send_call(WebKitWebPage* page, int fd, JSCValue* head) {
  char* head_text = jsc_value_to_string(head);
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  WebKitUserMessage* message =
      webkit_user_message_new_with_fd_list(kCallMessage, g_variant_new(kCallParams, head_text), fds);
  g_object_unref(fds);
  g_free(head_text);
  webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

// finish(handle, head): the call described by `head` goes to the program with
// its memory, sealed so nobody changes it.
gboolean finish_call(int handle, JSCValue* head, gpointer data) {
  WebKitWebPage* page = calling_page(data);
  const auto it = open_calls.find(handle);
  if (!page || it == open_calls.end() || !jsc_value_is_string(head)) return FALSE;
  const int fd = it->second.fd;
  open_calls.erase(it);
  if (!seal(fd)) {
    close(fd);
    return FALSE;
  }
  send_call(page, fd, head);
  return TRUE;
}

void drop_call_of_page(int handle, gpointer) {
  drop_call(handle);
}

void add_method(JSCContext* context, JSCValue* object, const char* name, GCallback callback, gpointer data,
                GType result, std::initializer_list<GType> params) {
  GArray* types = g_array_sized_new(FALSE, FALSE, sizeof(GType), static_cast<guint>(params.size()));
  for (GType type : params) g_array_append_val(types, type);
  JSCValue* function = jsc_value_new_functionv(context, name, callback, data, nullptr, result, types->len,
                                               reinterpret_cast<GType*>(types->data));
  g_array_free(types, TRUE);
  jsc_value_object_set_property(object, name, function);
  g_object_unref(function);
}

// Answers waiting to be read, by handle, with their memory files.
struct Answer {
  const char* at = nullptr;
  std::size_t size = 0;
  std::size_t read = 0;
  int fd = -1;
  bool string = false;  // the memory holds the answer's string itself
  guint page = 0;       // the web page's id
};
std::map<int, Answer> open_answers;
constexpr std::size_t kPiece = 4 << 20;

// The memory file of the last string answer read to its end. A page mostly
// sends such a text straight back (an export saved to a file or imported, a
// file's text imported): then this file, sealed by the program and holding
// exactly the string's UTF-8, goes back with the call, and the page neither
// encodes nor writes tens of MiB. One at most, used once.
struct KeptAnswer {
  int handle = 0;
  int fd = -1;
  guint page = 0;  // the web page's id
};
KeptAnswer kept;

void forget_kept() {
  if (kept.fd >= 0) close(kept.fd);
  kept = {};
}

void release_answer(int handle) {
  if (auto it = open_answers.find(handle); it != open_answers.end()) {
    munmap(const_cast<char*>(it->second.at), it->second.size);
    close(it->second.fd);
    open_answers.erase(it);
  }
  if (kept.handle == handle) forget_kept();
}

// The answer read to its end: its mapping goes, its memory file stays while
// the page may send the string back.
void finish_answer(int handle) {
  const auto it = open_answers.find(handle);
  if (it == open_answers.end()) return;
  if (!it->second.string) return release_answer(handle);
  munmap(const_cast<char*>(it->second.at), it->second.size);
  forget_kept();
  kept = KeptAnswer{handle, it->second.fd, it->second.page};
  open_answers.erase(it);
}

std::size_t open_answer_bytes() {
  std::size_t total = 0;
  for (const auto& [handle, answer] : open_answers) total += answer.size;
  return total;
}

// The memory file `fd` (taken) mapped for reading; a handle, or 0. An answer
// stays until the page has read it or lets it go (or its document goes):
// dropping one that the page still reads would cut its text short.
int map_answer(int fd, bool string, guint page) {
  struct stat info{};
  if (fstat(fd, &info) != 0 || info.st_size <= 0 || info.st_size > kMaxAnswer ||
      open_answer_bytes() + static_cast<std::size_t>(info.st_size) > kMaxOpenAnswerBytes) {
    close(fd);
    return 0;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // Populated at once: one call instead of a fault a page on the page's thread.
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (map == MAP_FAILED) {
    close(fd);
    return 0;
  }
  const int handle = next_handle++;
  open_answers[handle] = Answer{static_cast<const char*>(map), size, 0, fd, string, page};
  return handle;
}

// again(answer, head): the call described by `head` goes to the program with
// the memory of answer `answer` (read to its end) as its large part; false
// when that memory is no longer kept.
gboolean send_answer_back(int handle, JSCValue* head, gpointer data) {
  WebKitWebPage* page = calling_page(data);
  if (!page || kept.fd < 0 || kept.handle != handle || !jsc_value_is_string(head)) return FALSE;
  const int fd = kept.fd;
  kept = {};
  send_call(page, fd, head);
  // As the program notes its crossings (TAVIZO_BRIDGE_TRACE=1, desktop/transfer.hpp).
  static const bool trace = [] {
    const char* value = std::getenv(desktop::kTraceVariable);
    return value && std::string_view(value) == "1";
  }();
  if (trace) std::fputs("bridge: answer sent back as the memory it came in\n", stderr);
  return TRUE;
}

// read(handle) -> the answer's next piece as a string (never cutting a UTF-8
// sequence), or null at its end, when the memory is released. An answer this
// helper no longer holds throws: its end was never reached.
JSCValue* read_answer(int handle, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  const auto it = open_answers.find(handle);
  if (!calling_page(data) || it == open_answers.end()) {
    jsc_context_throw(context, "the answer is no longer held");
    return jsc_value_new_undefined(context);
  }
  Answer& answer = it->second;
  if (answer.read >= answer.size) {
    finish_answer(handle);
    return jsc_value_new_null(context);
  }
  std::size_t end = std::min(answer.read + kPiece, answer.size);
  // Back to the start of a sequence (at most three continuation bytes).
  for (int back = 0; end < answer.size && back < 3 && (static_cast<unsigned char>(answer.at[end]) & 0xC0) == 0x80;
       ++back)
    --end;
  GBytes* bytes = g_bytes_new_static(answer.at + answer.read, end - answer.read);
  JSCValue* piece = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  answer.read = end;
  return piece;
}

void release_answer_of_page(int handle, gpointer) {
  release_answer(handle);
}

// What a page's document left behind when it went: nobody reads or finishes it now.
void forget_page(guint page) {
  std::vector<int> calls, answers;
  for (const auto& [handle, call] : open_calls)
    if (call.page == page) calls.push_back(handle);
  for (const auto& [handle, answer] : open_answers)
    if (answer.page == page) answers.push_back(handle);
  for (const int handle : calls) drop_call(handle);
  for (const int handle : answers) release_answer(handle);
  if (kept.fd >= 0 && kept.page == page) forget_kept();
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  // A new document in the main frame: the last one's memory goes.
  forget_page(static_cast<guint>(webkit_web_page_get_id(page)));
  if (!own_uri(webkit_frame_get_uri(frame))) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  // The bridge script takes the object at document start and removes the
  // global before the page's own scripts run.
  const gpointer id = GUINT_TO_POINTER(webkit_web_page_get_id(page));
  JSCValue* native = jsc_value_new_object(context, nullptr, nullptr);
  add_method(context, native, kNativeBegin, G_CALLBACK(begin_call), id, G_TYPE_INT, {});
  add_method(context, native, kNativeAppend, G_CALLBACK(append_call), id, G_TYPE_BOOLEAN, {G_TYPE_INT, JSC_TYPE_VALUE});
  add_method(context, native, kNativeFinish, G_CALLBACK(finish_call), id, G_TYPE_BOOLEAN, {G_TYPE_INT, JSC_TYPE_VALUE});
  add_method(context, native, kNativeDrop, G_CALLBACK(drop_call_of_page), id, G_TYPE_NONE, {G_TYPE_INT});
  add_method(context, native, kNativeRead, G_CALLBACK(read_answer), id, JSC_TYPE_VALUE, {G_TYPE_INT});
  add_method(context, native, kNativeRelease, G_CALLBACK(release_answer_of_page), id, G_TYPE_NONE, {G_TYPE_INT});
  add_method(context, native, kNativeAgain, G_CALLBACK(send_answer_back), id, G_TYPE_BOOLEAN,
             {G_TYPE_INT, JSC_TYPE_VALUE});
  jsc_context_set_value(context, kNativeGlobal, native);
  g_object_unref(native);
  g_object_unref(context);
}

// An answer: (page, call id, ok, form, length) and one descriptor. The form
// says what the memory holds: "ascii" or "utf-8", the answer's string itself
// in that encoding, else ("json") the answer's JSON text or a rejection's
// text. The length is that text's in UTF-16 code units, as the page counts
// it: the page takes the answer only when it read exactly that much.
gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kAnswerMessage) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!own_page(page) || !params || !g_variant_is_of_type(params, G_VARIANT_TYPE(kAnswerParams)) || !fds ||
      g_unix_fd_list_get_length(fds) != 1)
    return TRUE;
  const char* for_page = nullptr;
  double id = 0;
  gboolean ok = FALSE;
  const char* form = nullptr;
  double length = 0;
  g_variant_get(params, "(&sdb&sd)", &for_page, &id, &ok, &form, &length);
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return TRUE;
  JSCContext* context = webkit_frame_get_js_context(webkit_web_page_get_main_frame(page));
  const bool string = ok && form != desktop::kJsonForm;
  const int handle = map_answer(fd, string, static_cast<guint>(webkit_web_page_get_id(page)));
  JSCValue* ipc = jsc_context_get_value(context, kIpcGlobal);
  if (jsc_value_is_object(ipc)) {
    JSCValue* result;
    if (handle)
      result = jsc_value_object_invoke_method(ipc, kDeliverMethod, G_TYPE_STRING, for_page, G_TYPE_DOUBLE, id,
                                              G_TYPE_BOOLEAN, ok, G_TYPE_INT, handle, G_TYPE_STRING, form,
                                              G_TYPE_DOUBLE, length, G_TYPE_NONE);
    else
      result = jsc_value_object_invoke_method(ipc, kDeliverMethod, G_TYPE_STRING, for_page, G_TYPE_DOUBLE, id,
                                              G_TYPE_BOOLEAN, FALSE, G_TYPE_STRING, "the answer could not be read",
                                              G_TYPE_STRING, "text", G_TYPE_DOUBLE, 0.0, G_TYPE_NONE);
    if (result) g_object_unref(result);
  }
  g_object_unref(ipc);
  g_object_unref(context);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* web_extension) {
  extension = web_extension;
  g_signal_connect(web_extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
