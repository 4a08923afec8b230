#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "desktop/bridge_protocol.hpp"

namespace desktop {

// Answers and arguments longer than this cross by our own scheme instead of
// inside a script: WebKit hands a script or a script message over whole on
// the main loops of both processes (about 50 ms a MiB each way on a busy
// machine), while a fetched or posted body moves in small pieces between
// other work. Below it a script is cheaper than the extra round trip.
inline constexpr std::size_t kLargePayload = 256 * 1024;

// A large answer crosses in parts of this size, fetched one after the other,
// each behind a pass of its own; the script names the passes in order,
// separated by commas.
inline constexpr std::size_t kAnswerPart = 512 * 1024;

// One request of the page: {id, page, token, cmd, args} (with `handoff` and
// `part` as below), or, for a call
// whose arguments are too large for a message, {id, page, token, cmd,
// upload: true}: the arguments follow by upload.
struct BridgeRequest {
  std::int64_t id = 0;
  std::string page;   // random id of the document that asked; answers name it
  std::string token;  // the secret the injected script carries
  std::string cmd;
  nlohmann::json args = nlohmann::json::object();
  bool upload = false;
  // The page's web process runs our helper: large answers may come back in
  // shared memory.
  bool handoff = false;
  // With a call that arrives in shared memory: the argument whose string the
  // memory holds (the other arguments are in `args`); empty when the memory
  // holds the whole arguments' JSON (`upload`).
  std::string part;
};

// The arguments of a call as posted by upload, read as a message's `args`
// would be (lone surrogates repaired), or the same error text.
base::Result<nlohmann::json> read_bridge_args(std::string_view cmd, std::string_view text);

// Reads the message strictly after making its text well-formed (below).
base::Result<BridgeRequest> parse_bridge_request(std::string_view text);

// The message text with ill-formed UTF-8 replaced by U+FFFD and every escaped
// lone UTF-16 surrogate ("\ud800" without its trail, or a trail alone) replaced
// by "\ufffd". JSON.stringify writes a page string's lone surrogate as such an
// escape, which no UTF-8 reader accepts; the back end reads it as U+FFFD, the
// way TextEncoder or fetch turn the same string into UTF-8. Text that a strict
// JSON reader accepts comes back unchanged.
std::string well_formed_message_text(std::string_view text);

// What the native side does with one posted message.
struct BridgeIntake {
  enum class Kind {
    ignored,   // not ours (no secret, or the wrong one), or without an address to answer
    request,   // a call to route
    rejected,  // ours but unreadable: answer `request.page`/`request.id` with `error`
  };
  Kind kind = Kind::ignored;
  BridgeRequest request;
  std::string error;
};

// Every message that carries `token` and names its page and call id is either
// a request or a rejection with a clear text; where only the value of one
// argument cannot be read, the text is that argument's error. A message
// without the token is ignored.
BridgeIntake read_bridge_message(std::string_view text, std::string_view token);

// The page sends the calls of one turn as one message, one call a line; the
// lines in order (empty ones dropped). A single call is a batch of one.
std::vector<std::string_view> split_bridge_batch(std::string_view text);

// The script injected at document start into the main frame of our own pages:
// defines the page's shell global (kShellGlobal) = {invoke(cmd, args) ->
// Promise, listen(event, handler) -> Promise<unlisten>}, with the protocol's
// names handed over in its settings.
std::string bridge_user_script(std::string_view token);

// Script that settles one pending call: `json_result` is compact JSON;
// a rejection's message is sent as a JSON string.
std::string resolve_script(std::string_view page, std::int64_t id, std::string_view json_result);
std::string reject_script(std::string_view page, std::int64_t id, std::string_view message);
// The same refusal with its cause: the page's call rejects with {message, kind}.
std::string reject_with_kind_script(std::string_view page, std::int64_t id, std::string_view message,
                                    std::string_view kind);
// The same when the answer (JSON text, or a rejection's message) waits behind
// passes at kAnswerPath: the page fetches it, and takes it only when what it
// got comes to `length` UTF-16 code units.
std::string fetch_answer_script(std::string_view page, std::int64_t id, bool ok, std::string_view ticket,
                                std::size_t length);
// Script that hands the page the pass to post a call's arguments to kUploadPath.
std::string upload_script(std::string_view page, std::int64_t id, std::string_view ticket);

// Script that hands one event to the page's listeners.
std::string emit_script(std::string_view event, const nlohmann::json& payload);

// A JSON string literal of `text`; ill-formed UTF-8 becomes U+FFFD.
std::string json_string(std::string_view text);

// A fresh random token (hex).
std::string random_token();

}  // namespace desktop
