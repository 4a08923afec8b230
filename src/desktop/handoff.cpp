#include "desktop/handoff.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <utility>

#include "base/huge_pages.hpp"
#include "base/parallel.hpp"
#include "desktop/bridge_protocol.hpp"
#include "desktop/core.hpp"
#include "desktop/permissions.hpp"
#include "desktop/responder.hpp"
#include "desktop/router.hpp"
#include "desktop/transfer.hpp"
#include "shell/freed_memory.hpp"
#include "text/text.hpp"

namespace desktop {

namespace {

// Closes the descriptor when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

std::string_view installed_helper_dir() {
  return TAVIZO_WEBEXT_FROM_BIN;
}

std::optional<std::filesystem::path> web_extension_dir(const std::filesystem::path& program) {
  const auto folder = program.parent_path();
  for (const auto& candidate : {folder / "webext", folder / installed_helper_dir()}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate / kHelperFile, ec)) return candidate.lexically_normal();
  }
  return std::nullopt;
}

HandoffBody handoff_body(bool ok, std::string_view text) {
  constexpr HandoffBody kWhole{kJsonForm, {}};
  if (!ok || text.size() < 2 || text.front() != '"' || text.back() != '"') return {kWhole.form, text};
  const std::string_view inside = text.substr(1, text.size() - 2);
  // One pass without branches, which the compiler turns into vector code: a
  // backup's answer is tens of MiB, and a search per kind of byte took tens
  // of milliseconds.
  unsigned char escaped = 0, highest = 0;
  for (const char c : inside) {
    const auto byte = static_cast<unsigned char>(c);
    escaped |= static_cast<unsigned char>((byte < 0x20) | (byte == '"') | (byte == '\\'));
    highest |= byte;
  }
  if (escaped) return {kWhole.form, text};
  if (highest < 0x80) return {kAsciiForm, inside};
  return text::is_valid_utf8(inside) ? HandoffBody{kUtf8Form, inside} : HandoffBody{kWhole.form, text};
}

namespace {

// A backup's tens of MiB are read out of a memory file in ranges side by
// side: most of the time is the kernel's, a page at a time, and it runs on
// every core as well as on one. (Writing one gains nothing that way: the
// file's new pages are taken one at a time.)
constexpr std::size_t kPage = 4096;

bool read_range(int fd, char* data, std::size_t begin, std::size_t end) {
  while (begin < end) {
    const ssize_t got = pread(fd, data + begin, end - begin, static_cast<off_t>(begin));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    begin += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

int sealed_memory(std::string_view bytes) {
  const int fd = memfd_create(kMemoryName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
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

std::optional<std::string> read_memory(int fd, std::size_t limit) {
  struct stat info{};
  if (fstat(fd, &info) != 0 || info.st_size < 0 || static_cast<std::size_t>(info.st_size) > limit) return std::nullopt;
  // Read, not mapped: a file the other side could still shrink ends the read
  // early instead of faulting.
  std::string out;
  const auto size = static_cast<std::size_t>(info.st_size);
  base::reserve_large(out, size);
  bool read = false;
  // Every byte is read into place, or the text is thrown away: no zero fill first.
  out.resize_and_overwrite(size, [&](char* data, std::size_t) {
    read = base::parallel_ranges(size, kPage,
                                 [&](std::size_t begin, std::size_t end) { return read_range(fd, data, begin, end); });
    return read ? size : 0;
  });
  if (!read) return std::nullopt;
  return out;
}

bool hand_over_answer(AppCore& core, std::string page, std::int64_t id, bool ok, std::string& text) {
  HandoffBody body = handoff_body(ok, text);
  // The page builds its string from UTF-8, so the length it must come to is
  // known only for well-formed text (the string forms are).
  if (body.form == kJsonForm && !text::is_valid_utf8(text)) {
    text = text::to_valid_utf8(text);
    body = handoff_body(ok, text);
  }
  const int fd = sealed_memory(body.bytes);
  if (fd < 0) return false;
  const std::size_t size = body.bytes.size();
  const auto length = static_cast<double>(text::utf16_length(body.bytes));
  std::string traced = traced_digest(body.bytes);
  std::string().swap(text);
  auto memory = std::make_shared<Fd>(fd);
  core.post_to_main([memory, page = std::move(page), id, ok, form = std::string(body.form), size, length,
                     traced = std::move(traced)](AppCore& main) {
    if (!main.webview) return;
    // The list takes a descriptor of its own; ours closes with `memory`.
    GUnixFDList* fds = g_unix_fd_list_new();
    if (g_unix_fd_list_append(fds, memory->fd, nullptr) < 0) {
      g_object_unref(fds);
      return main.post_script(reject_script(page, id, "the answer could not be handed over"));
    }
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
        kAnswerMessage, g_variant_new(kAnswerParams, page.c_str(), static_cast<double>(id), ok, form.c_str(), length),
        fds);
    g_object_unref(fds);
    webkit_web_view_send_message_to_page(main.webview, message, nullptr, nullptr, nullptr);
    trace_crossing(fmt::format("answer of {} bytes{} handed over in shared memory", size, traced));
  });
  return true;
}

int receive_handoff(WebKitWebView* view, WebKitUserMessage* message, void* data) {
  auto* core = static_cast<AppCore*>(data);
  if (g_strcmp0(webkit_user_message_get_name(message), kCallMessage) != 0) return FALSE;
  // Only our own page's process is heard, and only while it shows our page.
  const char* page_uri = webkit_web_view_get_uri(view);
  if (view != core->webview || !page_uri || !is_own_origin(page_uri)) return TRUE;
  GVariant* params = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE(kCallParams)) || !fds ||
      g_unix_fd_list_get_length(fds) != 1)
    return TRUE;
  const char* head = nullptr;
  g_variant_get(params, "(&s)", &head);
  BridgeIntake intake = read_bridge_message(head ? head : "", core->token);
  if (intake.kind == BridgeIntake::Kind::ignored) return TRUE;
  if (intake.kind == BridgeIntake::Kind::rejected) {
    core->post_script(reject_script(intake.request.page, intake.request.id, intake.error));
    return TRUE;
  }
  BridgeRequest request = std::move(intake.request);
  if (!request.upload && request.part.empty())
    return core->post_script(reject_script(request.page, request.id, "bridge message says nothing of its memory")),
           TRUE;
  const auto decision = check_command(core->context.permissions, request.cmd, core->context.window.label, true);
  if (decision.verdict == GateVerdict::denied)
    return core->post_script(reject_script(request.page, request.id, decision.message)), TRUE;
  if (!core->command_thread)
    return core->post_script(reject_script(request.page, request.id, unanswered_text(request.cmd))), TRUE;
  auto memory = std::make_shared<Fd>(g_unix_fd_list_get(fds, 0, nullptr));
  if (memory->fd < 0)
    return core->post_script(reject_script(request.page, request.id, "the arguments could not be read")), TRUE;

  // Read and parsed on the command thread, then routed from the main loop
  // like any call of the page.
  std::weak_ptr<AppCore> weak = core->weak_from_this();
  auto shared = std::make_shared<BridgeRequest>(std::move(request));
  core->command_thread->post([weak, memory, shared, document = core->document]() mutable {
    BridgeRequest& call = *shared;
    auto text = read_memory(memory->fd, kMaxUpload);
    memory.reset();
    const std::string traced =
        text && tracing_crossings() ? fmt::format(" of {} bytes{}", text->size(), traced_digest(*text)) : std::string();
    base::Result<nlohmann::json> args = base::fail(fmt::format(
        "the arguments of command `{}` could not be read or are larger than {} MiB", call.cmd, kMaxUpload >> 20));
    if (text && call.part.empty()) {
      args = read_bridge_args(call.cmd, *text);
    } else if (text) {
      // The page's string itself; what the helper could not encode is U+FFFD.
      if (!text::is_valid_utf8(*text)) *text = text::to_valid_utf8(*text);
      call.args[call.part] = std::move(*text);
      args = std::move(call.args);
    }
    auto alive = weak.lock();
    if (!alive) return;
    if (!args) return alive->post_script(reject_script(call.page, call.id, args.error().text));
    trace_crossing(fmt::format("arguments of {}{} handed over in shared memory", call.cmd, traced));
    call.args = std::move(*args);
    call.upload = false;
    call.part.clear();
    alive->post_to_main([shared, document](AppCore& main) { route_received(main, std::move(*shared), document); });
  });
  return TRUE;
}

}  // namespace desktop
