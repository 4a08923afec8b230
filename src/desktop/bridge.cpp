#include "desktop/bridge.hpp"

#include <algorithm>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "desktop/assets.hpp"
#include "text/text.hpp"

namespace desktop {

using json = nlohmann::json;

namespace {

constexpr std::string_view kReplacementEscape = "\\ufffd";

// The four hex digits at `pos` as a UTF-16 code unit.
std::optional<char16_t> hex_unit(std::string_view s, std::size_t pos) {
  if (pos + 4 > s.size()) return std::nullopt;
  char16_t unit = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) {
    const char c = s[i];
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    unit = static_cast<char16_t>(unit * 16 + digit);
  }
  return unit;
}

bool is_lead(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_trail(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Keeps the JSON reader's description of the first fault; builds nothing.
struct FaultOnly : nlohmann::json_sax<json> {
  std::string fault;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    std::string_view what = error.what();
    // "[json.exception.parse_error.101] parse error at ...": the tag says nothing to the page.
    if (const auto tag_end = what.find("] "); what.starts_with("[json.exception.") && tag_end != what.npos)
      what.remove_prefix(tag_end + 2);
    fault = what;
    return false;
  }
};

// The parsed value, or the JSON reader's own description of the fault. No
// exception is thrown: a hostile page could make every message a slow one.
base::Result<json> parse_json(std::string_view text) {
  json value = json::parse(text, nullptr, false);
  if (!value.is_discarded()) return value;
  FaultOnly sax;
  (void)json::sax_parse(text, &sax);
  return std::unexpected(sax.fault.empty() ? std::string("invalid JSON") : std::move(sax.fault));
}

std::size_t skip_blanks(std::string_view s, std::size_t i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  return i;
}

// The end of the string literal that opens at `i`, or npos.
std::size_t string_end(std::string_view s, std::size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\')
      ++i;
    else if (s[i] == '"')
      return i + 1;
  }
  return std::string_view::npos;
}

// The end of the JSON value that starts at `i`, found by its brackets and
// quotes alone (the value itself may still be malformed), or npos.
std::size_t value_end(std::string_view s, std::size_t i) {
  if (i >= s.size()) return std::string_view::npos;
  if (s[i] == '"') return string_end(s, i);
  if (s[i] == '{' || s[i] == '[') {
    std::size_t depth = 0;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '"') {
        i = string_end(s, i);
        if (i == std::string_view::npos) return i;
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return std::string_view::npos;
  }
  while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != ' ' && s[i] != '\t' &&
         s[i] != '\n' && s[i] != '\r')
    ++i;
  return i;
}

// One member of an object as written: its key and its value's raw text.
struct RawMember {
  std::string key;
  std::string_view value;
};

// The members of the object in `s` as far as its shape can be followed; the
// value of the member where the shape breaks off runs to the end of the text.
std::vector<RawMember> raw_members(std::string_view s) {
  std::vector<RawMember> members;
  std::size_t i = skip_blanks(s, 0);
  if (i >= s.size() || s[i] != '{') return members;
  i = skip_blanks(s, i + 1);
  while (i < s.size() && s[i] == '"') {
    const std::size_t key_end = string_end(s, i);
    if (key_end == std::string_view::npos) break;
    auto key = parse_json(s.substr(i, key_end - i));
    if (!key || !key->is_string()) break;
    i = skip_blanks(s, key_end);
    if (i >= s.size() || s[i] != ':') break;
    i = skip_blanks(s, i + 1);
    const std::size_t end = value_end(s, i);
    if (end == std::string_view::npos) {
      members.push_back({key->get<std::string>(), s.substr(i)});
      break;
    }
    members.push_back({key->get<std::string>(), s.substr(i, end - i)});
    i = skip_blanks(s, end);
    if (i >= s.size() || s[i] != ',') break;
    i = skip_blanks(s, i + 1);
  }
  return members;
}

// The last member with this key (the strict reader keeps the last one too).
const RawMember* member(const std::vector<RawMember>& members, std::string_view key) {
  const RawMember* found = nullptr;
  for (const auto& m : members)
    if (m.key == key) found = &m;
  return found;
}

std::optional<std::string> string_member(const std::vector<RawMember>& members, std::string_view key) {
  const RawMember* m = member(members, key);
  if (!m) return std::nullopt;
  auto value = parse_json(m->value);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The first argument whose value cannot be read, with the reason.
std::optional<std::pair<std::string, std::string>> unreadable_argument(std::string_view args) {
  for (const auto& m : raw_members(args)) {
    auto value = parse_json(m.value);
    if (!value) return std::pair{m.key, "the value is not valid JSON: " + value.error().text};
  }
  return std::nullopt;
}

// True when the bytes may stand inside a JSON string literal as they are:
// no control characters, and well-formed UTF-8.
bool plain_string_bytes(std::string_view s) {
  unsigned char lowest = 0xFF, highest = 0;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    lowest = std::min(lowest, b);
    highest = std::max(highest, b);
  }
  if (lowest < 0x20) return false;
  return highest < 0x80 || text::is_valid_utf8(s);
}

// Arguments as the page writes them: one object whose large values are
// strings without escapes (a backup, a file's text). Such a string is taken
// as it stands; the JSON reader, which goes a character at a time, reads
// everything else. Nothing when the text is not of that shape; what it
// returns is what the JSON reader makes of the same text.
std::optional<json> read_plain_object(std::string_view text) {
  std::size_t i = skip_blanks(text, 0);
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  json out = json::object();
  i = skip_blanks(text, i + 1);
  if (i < text.size() && text[i] == '}') return skip_blanks(text, i + 1) == text.size() ? std::optional(out) : std::nullopt;
  while (i < text.size() && text[i] == '"') {
    const std::size_t key_end = string_end(text, i);
    if (key_end == std::string_view::npos) return std::nullopt;
    auto key = parse_json(text.substr(i, key_end - i));
    if (!key || !key->is_string()) return std::nullopt;
    i = skip_blanks(text, key_end);
    if (i >= text.size() || text[i] != ':') return std::nullopt;
    i = skip_blanks(text, i + 1);
    if (i >= text.size()) return std::nullopt;
    std::optional<json> value;
    if (text[i] == '"') {
      const std::size_t close = text.find('"', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      const std::string_view inside = text.substr(i + 1, close - i - 1);
      if (inside.find('\\') == std::string_view::npos) {
        if (!plain_string_bytes(inside)) return std::nullopt;
        value = json(std::string(inside));
        i = close + 1;
      }
    }
    if (!value) {
      const std::size_t end = value_end(text, i);
      if (end == std::string_view::npos) return std::nullopt;
      auto parsed = parse_json(text.substr(i, end - i));
      if (!parsed) return std::nullopt;
      value = std::move(*parsed);
      i = end;
    }
    (*out.get_ptr<json::object_t*>())[key->get<std::string>()] = std::move(*value);
    i = skip_blanks(text, i);
    if (i < text.size() && text[i] == ',') {
      i = skip_blanks(text, i + 1);
      continue;
    }
    if (i < text.size() && text[i] == '}') return skip_blanks(text, i + 1) == text.size() ? std::optional(out) : std::nullopt;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string well_formed_message_text(std::string_view text) {
  std::string valid;
  if (!text::is_valid_utf8(text)) {
    valid = text::to_valid_utf8(text);
    text = valid;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t slash = text.find('\\', i);
    if (slash == std::string_view::npos || slash + 1 >= text.size()) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, slash - i));
    i = slash;
    const auto unit = text[i + 1] == 'u' ? hex_unit(text, i + 2) : std::nullopt;
    if (!unit) {
      // Any other escape, "\\" included, is two characters that stay as they are.
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    if (is_lead(*unit)) {
      const bool paired = i + 12 <= text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
                          is_trail(hex_unit(text, i + 8).value_or(0));
      if (paired) {
        out.append(text.substr(i, 12));
        i += 12;
      } else {
        out.append(kReplacementEscape);
        i += 6;
      }
      continue;
    }
    out.append(is_trail(*unit) ? kReplacementEscape : text.substr(i, 6));
    i += 6;
  }
  return out;
}

base::Result<BridgeRequest> parse_bridge_request(std::string_view text) {
  auto message = parse_json(text);
  if (!message) {
    // Only a text the strict reader refused is copied and repaired.
    const std::string repaired = well_formed_message_text(text);
    if (repaired != text) message = parse_json(repaired);
  }
  if (!message) return std::unexpected("bridge message is not valid JSON: " + message.error().text);
  if (!message->is_object()) return std::unexpected("bridge message is not a JSON object");
  BridgeRequest request;
  const auto id = message->find("id");
  if (id == message->end() || !id->is_number_integer()) return std::unexpected("bridge message has no id");
  request.id = id->get<std::int64_t>();
  for (auto [field, key] :
       {std::pair{&request.page, "page"}, std::pair{&request.token, "token"}, std::pair{&request.cmd, "cmd"}}) {
    const auto it = message->find(key);
    if (it == message->end() || !it->is_string()) return std::unexpected(std::string("bridge message has no ") + key);
    *field = it->get<std::string>();
  }
  if (const auto handoff = message->find("handoff"); handoff != message->end() && *handoff == true)
    request.handoff = true;
  if (const auto part = message->find("part"); part != message->end()) {
    if (!part->is_string() || part->get_ref<const std::string&>().empty())
      return std::unexpected("bridge message names no argument as its part");
    request.part = part->get<std::string>();
  }
  if (const auto upload = message->find("upload"); upload != message->end() && *upload == true)
    request.upload = true;
  else if (const auto args = message->find("args"); args != message->end())
    request.args = std::move(*args);
  if (!request.part.empty() && (request.upload || !request.args.is_object()))
    return std::unexpected("bridge message has a part but no other arguments");
  return request;
}

base::Result<json> read_bridge_args(std::string_view cmd, std::string_view text) {
  if (text.size() > kLargePayload)
    if (auto plain = read_plain_object(text)) return std::move(*plain);
  auto args = parse_json(text);
  if (args) return args;
  // Only a text the strict reader refused is copied and repaired.
  const std::string repaired = well_formed_message_text(text);
  if (repaired != text) {
    args = parse_json(repaired);
    if (args) return args;
  }
  if (auto bad = unreadable_argument(repaired))
    return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", bad->first, cmd, bad->second));
  return std::unexpected(fmt::format("the arguments of command `{}` are not valid JSON", cmd));
}

std::vector<std::string_view> split_bridge_batch(std::string_view text) {
  std::vector<std::string_view> messages;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    if (!line.empty()) messages.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return messages;
}

BridgeIntake read_bridge_message(std::string_view text, std::string_view token) {
  BridgeIntake intake;
  auto parsed = parse_bridge_request(text);
  if (parsed) {
    if (parsed->token != token) return intake;
    intake.kind = BridgeIntake::Kind::request;
    intake.request = std::move(*parsed);
    return intake;
  }
  // The strict reader refused it: follow the message's shape as far as it goes
  // to find out whether it is ours and where to send the refusal.
  const std::string repaired = well_formed_message_text(text);
  const auto members = raw_members(repaired);
  if (string_member(members, "token") != token) return intake;
  const RawMember* id = member(members, "id");
  std::optional<json> id_value;
  if (id)
    if (auto value = parse_json(id->value); value && value->is_number_integer()) id_value = std::move(*value);
  auto page = string_member(members, "page");
  if (!id_value || !page) return intake;  // nowhere to send an answer

  intake.kind = BridgeIntake::Kind::rejected;
  intake.request.id = id_value->get<std::int64_t>();
  intake.request.page = std::move(*page);
  intake.request.token = std::string(token);
  intake.error = std::move(parsed.error().text);
  if (auto cmd = string_member(members, "cmd")) {
    intake.request.cmd = std::move(*cmd);
    if (const RawMember* args = member(members, "args"))
      if (auto read = read_bridge_args(intake.request.cmd, args->value); !read) intake.error = std::move(read.error().text);
  }
  return intake;
}

std::string json_string(std::string_view text) {
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string bridge_user_script(std::string_view token) {
  std::string script = R"JS((() => {
  "use strict";
  if (window.top !== window || window.__TAVIZO_SHELL__) return;
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.)JS";
  script += kMessageHandler;
  script += R"JS(;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  // Our helper in the page's web process, when it runs: it hands a call's
  // large string to the program in shared memory, and answers come back the
  // same way. The page's own scripts never see it.
  const found = window.__TAVIZO_SHELL_NATIVE__;
  const native = found && typeof found.begin === "function" ? found : null;
  if (native) {
    try {
      delete window.__TAVIZO_SHELL_NATIVE__;
    } catch (_) {}
  }
  // Taken before the page's own scripts run, like the handler.
  const fetchOwn = typeof window.fetch === "function" ? window.fetch.bind(window) : null;
  const token = )JS";
  script += json_string(token);
  script += R"JS(;
  const large = )JS";
  script += std::to_string(kLargePayload);
  script += R"JS(;
  const answerAt = )JS";
  script += json_string(std::string(kAppOrigin) + std::string(kAnswerPath));
  script += R"JS(;
  const uploadAt = )JS";
  script += json_string(std::string(kAppOrigin) + std::string(kUploadPath));
  script += R"JS(;
  const bytes = new Uint8Array(12);
  crypto.getRandomValues(bytes);
  const page = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  const pending = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextListener = 1;

  const reason = (error) => {
    try {
      return String((error && error.message) || error);
    } catch (_) {
      return "the call could not be sent";
    }
  };

  const fail = (id, text) => {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    call.reject(text);
  };

  // Calls made in one turn of the page travel as one message, one call a
  // line (JSON text never holds a raw line break).
  let outbox = [];
  const flush = () => {
    const batch = outbox;
    if (batch.length === 0) return;  // sent already, ahead of a large call
    outbox = [];
    try {
      post(batch.map((entry) => entry.message).join("\n"));
    } catch (error) {
      for (const entry of batch) fail(entry.id, reason(error));
    }
  };

  // Large texts move a piece per turn of the page, so that the page (and the
  // window calls it makes) never waits long on one step.
  const piece = 1 << 20;
  // The last large string answer and its pieces (see send).
  let received = null;
  const nextTurn = (step) => setTimeout(step, 0);

  // Hands the call's large text to our helper a piece per turn, then the
  // call itself. False when the helper cannot take it (the call then goes
  // its other way). The calls already waiting go first.
  const send = (id, message, text) => {
    if (outbox.length > 0) flush();
    const handle = native.begin();
    if (!handle) return false;
    // The text of the last large answer goes back in the pieces it came in:
    // reading a piece of the joined text would join it for real first, one
    // long step (the answer of an export, written to a file or imported).
    const known = received !== null && received.text === text ? received.pieces : null;
    received = null;
    let at = 0;
    let next = 0;
    const step = () => {
      try {
        if (known !== null) {
          if (!native.append(handle, known[next++])) throw "the helper refused a piece";
          if (next < known.length) return nextTurn(step);
          at = text.length;
        }
        let end = Math.min(at + piece, text.length);
        // A surrogate pair stays in one piece.
        const last = end > 0 ? text.charCodeAt(end - 1) : 0;
        if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
        if (at < end && !native.append(handle, text.slice(at, end))) throw "the helper refused a piece";
        at = end;
        if (at < text.length) return nextTurn(step);
        if (!native.finish(handle, message)) throw "the helper refused the call";
      } catch (error) {
        native.drop(handle);
        fail(id, "the arguments could not be sent: " + reason(error));
      }
    };
    step();
    return true;
  };

  // The argument holding a large string, which can travel on its own
  // (a backup, a file's text), or null.
  const largePart = (args) => {
    if (typeof args !== "object" || Array.isArray(args)) return null;
    for (const key of Object.keys(args)) if (typeof args[key] === "string" && args[key].length > large) return key;
    return null;
  };

  // Every call settles: with the native side's answer, or when it cannot be
  // sent. A rejection is always a string. Arguments too large for a message
  // go in shared memory through our helper, or without it wait here until
  // the native side hands out a pass to post them.
  const invoke = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = nextCall++;
      try {
        const head = JSON.stringify({ id, page, token, cmd: String(cmd) }).slice(0, -1) + (native ? ',"handoff":true' : "");
        const given = args === undefined || args === null ? {} : args;
        const call = { resolve, reject };
        const part = native ? largePart(given) : null;
        if (part !== null) {
          const rest = Object.assign({}, given);
          delete rest[part];
          pending.set(id, call);
          if (send(id, head + ',"part":' + JSON.stringify(part) + ',"args":' + JSON.stringify(rest) + "}", given[part])) return;
          pending.delete(id);
        }
        const body = JSON.stringify(given);
        let message = head + "}";
        if (typeof body === "string" && body.length > large) {
          message = head + ',"upload":true}';
          pending.set(id, call);
          if (native && send(id, message, body)) return;
          call.body = body;
        } else if (typeof body === "string") {
          message = head + ',"args":' + body + "}";
        }
        pending.set(id, call);
        if (outbox.push({ id, message }) === 1) Promise.resolve().then(flush);
      } catch (error) {
        pending.delete(id);
        reject(reason(error));
      }
    });

  const listen = (event, handler) => {
    if (typeof handler !== "function") return Promise.reject("listen needs a handler function");
    const name = String(event);
    const id = nextListener++;
    let set = listeners.get(name);
    if (!set) listeners.set(name, (set = new Map()));
    set.set(id, handler);
    return Promise.resolve(() => {
      set.delete(id);
    });
  };

  const finish = (id, ok, text) => {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (!ok) {
      call.reject(text);
      return;
    }
    try {
      call.resolve(JSON.parse(text));
    } catch (error) {
      call.reject("malformed reply: " + reason(error));
    }
  };

  // An answer waiting in shared memory, read from our helper a piece per
  // turn: with the form "ascii" or "utf-8" the answer's string itself, with
  // "json" its JSON text (or a rejection's text). A string instead of a
  // handle is the helper's own rejection.
  const deliver = (forPage, id, ok, handle, form) => {
    const waiting = forPage === page ? pending.get(id) : undefined;
    if (!waiting || waiting.reading) {
      if (typeof handle === "number") native.release(handle);
      return;
    }
    if (typeof handle === "string") return fail(id, handle);
    waiting.reading = true;
    let text = "";
    const pieces = [];
    const step = () => {
      try {
        const part = native.read(handle);
        if (part !== null) {
          pieces.push(part);
          text += part;
          return nextTurn(step);
        }
      } catch (error) {
        native.release(handle);
        return fail(id, "the answer could not be read: " + reason(error));
      }
      if (!ok || form === "json") return finish(id, ok, text);
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      received = { text, pieces };
      call.resolve(text);
    };
    step();
  };

  // A body of our scheme, or a rejection with the text the native side gave.
  const bodyOf = (response) =>
    response.text().then((text) => {
      if (!response.ok) throw text || "status " + response.status;
      return text;
    });

  // The answer, or with `ticket` the pass to fetch it by.
  const settle = (forPage, id, ok, text, ticket) => {
    if (forPage !== page || !pending.has(id)) return;
    if (typeof ticket !== "string") return finish(id, ok, text);
    if (!fetchOwn) return fail(id, "the answer could not be fetched: no fetch");
    // The parts one after the other (see kAnswerPart).
    const parts = [];
    ticket
      .split(",")
      .reduce((previous, pass) => previous.then(() => fetchOwn(answerAt + pass, { cache: "no-store" }).then(bodyOf)).then((part) => parts.push(part)), Promise.resolve())
      .then(() => parts.join(""))
      .then(
        (body) => finish(id, ok, body),
        (error) => fail(id, "the answer could not be fetched: " + reason(error)),
      );
  };

  // The pass to post the arguments of a waiting call.
  const upload = (forPage, id, ticket) => {
    if (forPage !== page) return;
    const call = pending.get(id);
    if (!call || typeof call.body !== "string") return;
    const body = call.body;
    call.body = undefined;
    if (!fetchOwn) return fail(id, "the arguments could not be sent: no fetch");
    fetchOwn(uploadAt + ticket, { method: "POST", body, cache: "no-store" })
      .then(bodyOf)
      .catch((error) => fail(id, "the arguments could not be sent: " + reason(error)));
  };

  const emit = (event, text) => {
    const set = listeners.get(event);
    if (!set) return;
    let payload = null;
    try {
      payload = JSON.parse(text);
    } catch (_) {}
    for (const [id, handler] of Array.from(set.entries())) {
      try {
        handler({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };

  const hidden = (value) => ({ value: Object.freeze(value), writable: false, configurable: false, enumerable: false });
  Object.defineProperty(window, "__TAVIZO_SHELL__", hidden({ invoke, listen }));
  Object.defineProperty(window, "__TAVIZO_SHELL_IPC__", hidden({ settle, deliver, upload, emit }));
})();
)JS";
  return script;
}

std::string resolve_script(std::string_view page, std::int64_t id, std::string_view json_result) {
  return "window.__TAVIZO_SHELL_IPC__&&window.__TAVIZO_SHELL_IPC__.settle(" + json_string(page) + "," +
         std::to_string(id) + ",true," + json_string(json_result) + ");";
}

std::string reject_script(std::string_view page, std::int64_t id, std::string_view message) {
  return "window.__TAVIZO_SHELL_IPC__&&window.__TAVIZO_SHELL_IPC__.settle(" + json_string(page) + "," +
         std::to_string(id) + ",false," + json_string(message) + ");";
}

std::string fetch_answer_script(std::string_view page, std::int64_t id, bool ok, std::string_view ticket) {
  return "window.__TAVIZO_SHELL_IPC__&&window.__TAVIZO_SHELL_IPC__.settle(" + json_string(page) + "," +
         std::to_string(id) + (ok ? ",true" : ",false") + ",null," + json_string(ticket) + ");";
}

std::string upload_script(std::string_view page, std::int64_t id, std::string_view ticket) {
  return "window.__TAVIZO_SHELL_IPC__&&window.__TAVIZO_SHELL_IPC__.upload(" + json_string(page) + "," +
         std::to_string(id) + "," + json_string(ticket) + ");";
}

std::string emit_script(std::string_view event, const json& payload) {
  return "window.__TAVIZO_SHELL_IPC__&&window.__TAVIZO_SHELL_IPC__.emit(" + json_string(event) + "," +
         json_string(payload.dump(-1, ' ', false, json::error_handler_t::replace)) + ");";
}

bool is_own_origin(std::string_view uri) {
  constexpr std::string_view origin = "tavizo://localhost";
  if (!uri.starts_with(origin)) return false;
  if (uri.size() == origin.size()) return true;
  const char next = uri[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

std::string random_token() {
  std::random_device device;
  std::string out;
  static const char* hex = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) out += hex[device() & 15];
  return out;
}

}  // namespace desktop
