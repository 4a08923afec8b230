#pragma once

// Large answers and arguments between the program and the page, over our own
// scheme: the page fetches an answer from kAnswerPath and posts arguments to
// kUploadPath, each by a pass of the ticket store. The main loop only hands
// memory to WebKit's stream or takes WebKit's stream of the body; reading,
// parsing and the command itself run on the command thread.
//
// The helper's shared memory (handoff.hpp) is the usual road; this one stays
// for when the helper is not there for a page: not found beside the program
// or in its install, refused by a WebKit it was not built against, or without
// memory for an answer. A backup then still crosses, only slower.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "desktop/bridge.hpp"
#include "desktop/tickets.hpp"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _GInputStream GInputStream;

namespace desktop {

struct AppCore;

// True when `path` is one of the transfer paths (the request is then answered
// here, whatever it holds).
bool is_transfer_path(std::string_view path);

// Answers a request for a transfer path. Main thread.
void serve_transfer(AppCore& core, WebKitURISchemeRequest* request, std::string_view path);

// The page announced a call whose arguments it will post: past the permission
// gate it gets a pass to post them, else the gate's rejection. Main thread.
void begin_upload(AppCore& core, BridgeRequest request);

// The posted arguments of `call` (`stream`, taken, of the `declared` size
// when known): read and parsed on the command thread, then routed from the
// main loop like any call of the page, or refused with a script to the page
// when they arrived cut short or unreadable. Refused at once, nothing read,
// when the declared size is over kMaxUpload (the error's text). Main thread.
base::Status receive_posted(AppCore& core, TicketStore::Call call, GInputStream* stream,
                            std::optional<std::size_t> declared);

// The refusal of a call whose pass to post its arguments expired unused.
std::string unposted_text(std::string_view cmd);

// The refusal of arguments larger than kMaxUpload.
std::string too_large_text(std::string_view cmd);

// Routes a call whose large arguments have been read, unless the document
// that sent it has gone meanwhile: nobody waits for its answer then, and
// nothing of it is applied. Main thread.
void route_received(AppCore& core, BridgeRequest request, std::uint64_t document);

// TAVIZO_BRIDGE_TRACE=1 notes each crossing of a large payload on standard
// error (tests and benchmarks check which road a payload took).
void trace_crossing(std::string_view what);
bool tracing_crossings();
// " (sha256 X)" of a payload while crossings are noted, else empty: tests
// compare what arrived with what was sent.
std::string traced_digest(std::string_view bytes);

}  // namespace desktop
