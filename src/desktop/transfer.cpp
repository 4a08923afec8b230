/*
 * Serves the transfer paths of the app's own scheme: a GET fetches a prepared answer and a POST
 * delivers a call's arguments, each by redeeming a pass from the ticket store against the
 * requester's origin. The main loop only checks the method and pass, then hands a posted body's
 * stream to the command thread. There it is read in 1 MiB pieces, held to kMaxUpload and its
 * declared size, and parsed. It then returns to the main loop, which routes it only if the sending
 * document is still current. begin_upload issues the pass, and the trace helpers report crossings
 * on standard error.
 */
#include "desktop/transfer.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "db/backup_codec.hpp"
#include "desktop/assets.hpp"
#include "desktop/bridge_protocol.hpp"
#include "desktop/core.hpp"
#include "desktop/permissions.hpp"
#include "desktop/responder.hpp"
#include "desktop/router.hpp"

namespace desktop {

namespace {

// Who asks: our origin only for our own webview while it shows our page, and
// then only when the request itself names no other origin.
std::string requester_origin(const AppCore& core, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!view || view != core.webview || !page || !is_own_origin(page)) return {};
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  // A request from our page without an Origin header counts as coming from our own origin.
  return origin ? std::string(origin) : std::string(kAppOrigin);
}

// Finishes the request with `body`, which WebKit then reads from our memory
// in its own pieces; the text is freed when WebKit lets the stream go.
void respond(WebKitURISchemeRequest* request, guint status, const char* content_type, std::string body) {
  // The text moves to the heap so its buffer outlives this call; the GBytes free function deletes
  // it once the last reference to the bytes drops.
  auto* held = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type);
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_message_headers_replace(headers, "Access-Control-Allow-Origin", std::string(kAppOrigin).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // WebKit keeps its own references while it reads the response, so these lines release only ours.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void refuse(WebKitURISchemeRequest* request, guint status, std::string text) {
  respond(request, status, "text/plain; charset=utf-8", std::move(text));
}

// The size the body declares: its Content-Length, else the size of a stream
// that can tell it without being read; nothing when neither can.
std::optional<std::size_t> declared_size(SoupMessageHeaders* headers, GInputStream* stream) {
  // A Content-Length header wins; the stream is measured only when the headers give no length.
  if (headers && soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
    return static_cast<std::size_t>(soup_message_headers_get_content_length(headers));
  // No stream means no body, so the declared size is zero.
  if (!stream) return std::size_t{0};
  if (!G_IS_SEEKABLE(stream) || !g_seekable_can_seek(G_SEEKABLE(stream))) return std::nullopt;
  GSeekable* seekable = G_SEEKABLE(stream);
  // Measures what is left to read by seeking to the end and back; a stream standing at 10 of 110
  // bytes reports 100. Restoring the position lets read_body start where the stream stood.
  const goffset start = g_seekable_tell(seekable);
  if (!g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr)) return std::nullopt;
  const goffset end = g_seekable_tell(seekable);
  if (!g_seekable_seek(seekable, start, G_SEEK_SET, nullptr, nullptr) || end < start) return std::nullopt;
  return static_cast<std::size_t>(end - start);
}

// The whole body, read where the caller runs (the command thread), or why
// not: larger than allowed, or cut short of the size it declared.
base::Result<std::string> read_body(GInputStream* stream, std::optional<std::size_t> expected, std::string_view cmd) {
  std::string body;
  // No stream is accepted only when nothing, or nothing known, was expected.
  if (!stream && expected.value_or(0) == 0) return body;
  if (!stream) return std::unexpected(fmt::format("the arguments of command `{}` arrived incomplete", cmd));
  // The reservation is capped so that a huge declared size cannot reserve more than the limit.
  body.reserve(std::min(expected.value_or(0), kMaxUpload));
  constexpr std::size_t kPiece = 1 << 20;
  for (;;) {
    const std::size_t at = body.size();
    // The limit is tested before each read. A body of exactly kMaxUpload bytes still reaches the
    // final zero-byte read, and a larger one is refused on the next pass.
    if (at > kMaxUpload) return std::unexpected(too_large_text(cmd));
    // Grows by one piece, reads into it, then shrinks to what arrived; a read of zero bytes marks
    // the end of the stream.
    body.resize(at + kPiece);
    GError* error = nullptr;
    const gssize got = g_input_stream_read(stream, body.data() + at, kPiece, nullptr, &error);
    if (got < 0) {
      std::string why = error ? error->message : "read failed";
      g_clear_error(&error);
      return std::unexpected(fmt::format("the arguments of command `{}` could not be read: {}", cmd, why));
    }
    body.resize(at + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  // A body shorter or longer than the declared size is refused as incomplete.
  if (expected && body.size() != *expected)
    return std::unexpected(fmt::format("the arguments of command `{}` arrived incomplete", cmd));
  return body;
}

}  // namespace

base::Status receive_posted(AppCore& core, TicketStore::Call call, GInputStream* stream,
                            std::optional<std::size_t> expected) {
  // Shared ownership keeps the posted job copyable, and the stream is unreferenced exactly once,
  // also on the early returns below.
  auto owned = std::shared_ptr<GInputStream>(stream, [](GInputStream* s) {
    if (s) g_object_unref(s);
  });
  // Refused before any byte is read; serve_transfer turns this into a 413.
  if (expected && *expected > kMaxUpload) return base::fail(too_large_text(call.cmd));
  if (!core.command_thread) return base::fail("the app is closing");
  // The job runs on another thread and must not keep the core alive; if the core is gone by the
  // time the body is read, nothing is posted.
  std::weak_ptr<AppCore> weak = core.weak_from_this();
  core.command_thread->post([weak, call = std::move(call), owned = std::move(owned), expected]() mutable {
    auto body = read_body(owned.get(), expected, call.cmd);
    // The stream and then the raw text are released before the hop to the main loop, so only the
    // parsed arguments stay in memory.
    owned.reset();
    auto args = body ? read_bridge_args(call.cmd, *body) : base::Result<nlohmann::json>(std::unexpected(body.error()));
    body = std::string();
    auto alive = weak.lock();
    if (!alive) return;
    // A read or parse failure rejects the page's pending call instead of leaving it waiting.
    if (!args) return alive->post_script(reject_script(call.page, call.id, args.error().text));
    trace_crossing(fmt::format("arguments of {} posted", call.cmd));
    BridgeRequest request;
    request.id = call.id;
    request.page = std::move(call.page);
    request.token = alive->token;
    request.cmd = std::move(call.cmd);
    request.args = std::move(*args);
    // Shared, so the job stays copyable; the arguments move along, not copied.
    auto shared = std::make_shared<BridgeRequest>(std::move(request));
    alive->post_to_main(
        [shared, document = call.document](AppCore& main) { route_received(main, std::move(*shared), document); });
  });
  return {};
}

bool is_transfer_path(std::string_view path) {
  return path.starts_with(kAnswerPath) || path.starts_with(kUploadPath);
}

void serve_transfer(AppCore& core, WebKitURISchemeRequest* request, std::string_view path) {
  const std::string origin = requester_origin(core, request);
  const char* method_text = webkit_uri_scheme_request_get_http_method(request);
  // A request without a method is treated as GET.
  const std::string_view method = method_text ? method_text : "GET";
  // One timestamp serves the expiry check of whichever pass is redeemed.
  const auto now = TicketStore::Clock::now();

  if (path.starts_with(kAnswerPath)) {
    if (method != "GET") return refuse(request, 405, "an answer is fetched with GET");
    auto body = core.tickets.redeem_answer(path.substr(kAnswerPath.size()), origin, now);
    if (!body) return refuse(request, 404, "this answer is unknown, was fetched already or has expired");
    trace_crossing(fmt::format("answer part of {} bytes fetched", body->size()));
    return respond(request, 200, "application/json; charset=utf-8", std::move(*body));
  }

  // Any transfer path that is not the answer path is the upload path, since is_transfer_path
  // admits only these two.
  if (method != "POST") return refuse(request, 405, "arguments are posted with POST");
  // Checked before redeeming, so a pass is not spent while the app is closing.
  if (!core.command_thread) return refuse(request, 503, "the app is closing");
  auto call = core.tickets.redeem_upload(path.substr(kUploadPath.size()), origin, now);
  if (!call) return refuse(request, 404, "this pass to post arguments is unknown, was used already or has expired");
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  const auto size = declared_size(webkit_uri_scheme_request_get_http_headers(request), body);
  // The refusal carries the error's own text, such as the too-large message.
  if (auto taken = receive_posted(core, std::move(*call), body, size); !taken)
    return refuse(request, 413, taken.error().text);
  // The body is ours now; the call itself is settled by its own answer.
  respond(request, 204, "text/plain; charset=utf-8", {});
}

void begin_upload(AppCore& core, BridgeRequest request) {
  // A denied call gets the gate's rejection script and no pass.
  const auto decision = check_command(core.context.permissions, request.cmd, core.context.window.label, true);
  if (decision.verdict == GateVerdict::denied)
    return core.post_script(reject_script(request.page, request.id, decision.message));
  if (!core.command_thread)
    return core.post_script(reject_script(request.page, request.id, unanswered_text(request.cmd)));
  // The pass records the current document, so route_received can drop the arguments if the page
  // has changed by the time they are read.
  const std::string ticket = core.issue_upload(TicketStore::Call{request.page, request.id, request.cmd, core.document});
  core.post_script(upload_script(request.page, request.id, ticket));
}

std::string unposted_text(std::string_view cmd) {
  return fmt::format("the arguments of command `{}` did not arrive", cmd);
}

std::string too_large_text(std::string_view cmd) {
  // The limit is shown in MiB by shifting out 20 bits; for example, 67108864 bytes would read as
  // 64.
  return fmt::format("the arguments of command `{}` are larger than {} MiB", cmd, kMaxUpload >> 20);
}

void route_received(AppCore& core, BridgeRequest request, std::uint64_t document) {
  // core.document advances when a new load commits and when the web process ends, so a mismatch
  // means the sender is gone.
  if (document != core.document) {
    trace_crossing(fmt::format("arguments of {} dropped: the page that sent them has gone", request.cmd));
    return;
  }
  handle_request(core, std::move(request));
}

bool tracing_crossings() {
  // Read once on first use and cached for the process; only the exact value "1" turns tracing on.
  static const bool on = [] {
    const char* value = std::getenv(kTraceVariable);
    return value && std::string_view(value) == "1";
  }();
  return on;
}

std::string traced_digest(std::string_view bytes) {
  // Hashing runs only while tracing, so large payloads cost no digest otherwise.
  if (!tracing_crossings()) return {};
  return fmt::format(" (sha256 {})", db::sha256_hex(bytes));
}

void trace_crossing(std::string_view what) {
  if (!tracing_crossings()) return;
  // A precision-limited %s is used because a string_view need not end in a null byte. The flush
  // makes each line appear as it happens.
  std::fprintf(stderr, "bridge: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
}

}  // namespace desktop
