// The bridge's helper inside the page's web process. Large answers and
// arguments cross between the program and our page as one message carrying a
// sealed memory file instead of a script or a body that WebKit moves in 8 KiB
// pieces on the main loops of both processes: the program writes an answer
// into memory off its main loop and hands over the descriptor; here it becomes
// one string of the page. The page hands a large argument string to the
// function defined below, which copies it into a memory file and sends the
// descriptor to the program.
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
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kOrigin = "tavizo://localhost";
constexpr const char* kNativeGlobal = "__TAVIZO_SHELL_NATIVE__";
constexpr const char* kIpcGlobal = "__TAVIZO_SHELL_IPC__";
constexpr const char* kAnswerMessage = "tavizo.answer";
constexpr const char* kCallMessage = "tavizo.call";
// The program never sends more (its largest answer is a backup of at most 60 MiB).
constexpr goffset kMaxAnswer = goffset{256} << 20;

WebKitWebExtension* extension = nullptr;

bool own_uri(const char* uri) {
  if (!uri) return false;
  const std::string_view text = uri;
  if (!text.starts_with(kOrigin)) return false;
  if (text.size() == kOrigin.size()) return true;
  const char next = text[kOrigin.size()];
  return next == '/' || next == '?' || next == '#';
}

bool own_page(WebKitWebPage* page) {
  return page && own_uri(webkit_web_page_get_uri(page));
}

// A memory file holding `size` bytes at `data`, sealed so that nobody can
// change or resize it once sent; -1 on failure.
int sealed_copy(const char* data, std::size_t size) {
  const int fd = memfd_create("tavizo-bridge", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = write(fd, data + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      close(fd);
      return -1;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// send(head, text): the call described by `head` (the bridge message as JSON)
// with `text` as its large part. True when it went; false leaves the page to
// send it its other way.
gboolean send_call(JSCValue* head, JSCValue* text, gpointer data) {
  WebKitWebPage* page = webkit_web_extension_get_page(extension, GPOINTER_TO_UINT(data));
  if (!own_page(page) || !jsc_value_is_string(head) || !jsc_value_is_string(text)) return FALSE;
  char* head_text = jsc_value_to_string(head);
  GBytes* bytes = jsc_value_to_string_as_bytes(text);
  gsize size = 0;
  const auto* body = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const int fd = sealed_copy(body ? body : "", size);
  g_bytes_unref(bytes);
  if (fd < 0) {
    g_free(head_text);
    return FALSE;
  }
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the descriptor
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(kCallMessage, g_variant_new("(s)", head_text), fds);
  g_object_unref(fds);
  g_free(head_text);
  webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
  return TRUE;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame) || !own_uri(webkit_frame_get_uri(frame))) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  // The bridge script takes the function at document start and removes the
  // global before the page's own scripts run.
  JSCValue* function =
      jsc_value_new_function(context, kNativeGlobal, G_CALLBACK(send_call), GUINT_TO_POINTER(webkit_web_page_get_id(page)),
                             nullptr, G_TYPE_BOOLEAN, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  jsc_context_set_value(context, kNativeGlobal, function);
  g_object_unref(function);
  g_object_unref(context);
}

// The whole memory file behind `fd`, as a string of the page, or nullptr.
JSCValue* string_from(JSCContext* context, int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || info.st_size < 0 || info.st_size > kMaxAnswer) return nullptr;
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size == 0) return jsc_value_new_string(context, "");
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return nullptr;
  GBytes* bytes = g_bytes_new_static(map, size);
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  munmap(map, size);
  return value;
}

// An answer: (page, call id, ok, plain) and one descriptor. `plain` says the
// memory holds the answer's string itself, else its JSON text.
gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kAnswerMessage) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!own_page(page) || !params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(sdbb)")) || !fds ||
      g_unix_fd_list_get_length(fds) != 1)
    return TRUE;
  const char* for_page = nullptr;
  double id = 0;
  gboolean ok = FALSE, plain = FALSE;
  g_variant_get(params, "(&sdbb)", &for_page, &id, &ok, &plain);
  const int fd = g_unix_fd_list_get(fds, 0, nullptr);
  if (fd < 0) return TRUE;
  JSCContext* context = webkit_frame_get_js_context(webkit_web_page_get_main_frame(page));
  JSCValue* text = string_from(context, fd);
  close(fd);
  JSCValue* ipc = jsc_context_get_value(context, kIpcGlobal);
  if (jsc_value_is_object(ipc)) {
    JSCValue* result;
    if (text)
      result = jsc_value_object_invoke_method(ipc, "deliver", G_TYPE_STRING, for_page, G_TYPE_DOUBLE, id, G_TYPE_BOOLEAN,
                                              ok, JSC_TYPE_VALUE, text, G_TYPE_BOOLEAN, plain, G_TYPE_NONE);
    else
      result = jsc_value_object_invoke_method(ipc, "deliver", G_TYPE_STRING, for_page, G_TYPE_DOUBLE, id, G_TYPE_BOOLEAN,
                                              FALSE, G_TYPE_STRING, "the answer could not be read", G_TYPE_BOOLEAN,
                                              TRUE, G_TYPE_NONE);
    if (result) g_object_unref(result);
  }
  g_object_unref(ipc);
  if (text) g_object_unref(text);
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
