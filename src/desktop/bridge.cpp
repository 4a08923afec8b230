#include "desktop/bridge.hpp"

#include <algorithm>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "desktop/assets.hpp"
#include "desktop/bridge_script.hpp"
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
  while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' &&
         s[i] != '\r')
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
  if (i < text.size() && text[i] == '}')
    return skip_blanks(text, i + 1) == text.size() ? std::optional(out) : std::nullopt;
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
    if (i < text.size() && text[i] == '}')
      return skip_blanks(text, i + 1) == text.size() ? std::optional(out) : std::nullopt;
    return std::nullopt;
  }
  return std::nullopt;
}

// "window.IPC&&window.IPC.method(": the start of a call to the page's object
// that settles calls, which does nothing where the object is missing.
std::string ipc_call(std::string_view method) {
  return fmt::format("window.{0}&&window.{0}.{1}(", kIpcGlobal, method);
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
      if (auto read = read_bridge_args(intake.request.cmd, args->value); !read)
        intake.error = std::move(read.error().text);
  }
  return intake;
}

std::string json_string(std::string_view text) {
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string bridge_user_script(std::string_view token) {
  // The built script reads its settings from the scope around it.
  const json settings = {
      {"handler", kMessageHandler},
      {"token", std::string(token)},
      {"large", kLargePayload},
      {"answerAt", std::string(kAppOrigin) + std::string(kAnswerPath)},
      {"uploadAt", std::string(kAppOrigin) + std::string(kUploadPath)},
      {"maxUpload", kMaxUpload},
      {"shellGlobal", kShellGlobal},
      {"ipcGlobal", kIpcGlobal},
      {"nativeGlobal", kNativeGlobal},
      {"ipcMethods",
       {{"settle", kSettleMethod}, {"deliver", kDeliverMethod}, {"upload", kUploadMethod}, {"emit", kEmitMethod}}},
      {"nativeMethods",
       {{"begin", kNativeBegin},
        {"append", kNativeAppend},
        {"finish", kNativeFinish},
        {"drop", kNativeDrop},
        {"read", kNativeRead},
        {"release", kNativeRelease},
        {"again", kNativeAgain}}}};
  std::string script = "(() => {\nconst TAVIZO_BRIDGE_SETTINGS = ";
  script += settings.dump(-1, ' ', true, json::error_handler_t::replace);
  script += ";\n";
  script += bridge_script_text();
  script += "\n})();\n";
  return script;
}

std::string resolve_script(std::string_view page, std::int64_t id, std::string_view json_result) {
  return ipc_call(kSettleMethod) + json_string(page) + "," + std::to_string(id) + ",true," + json_string(json_result) +
         ");";
}

std::string reject_script(std::string_view page, std::int64_t id, std::string_view message) {
  return ipc_call(kSettleMethod) + json_string(page) + "," + std::to_string(id) + ",false," + json_string(message) +
         ");";
}

std::string fetch_answer_script(std::string_view page, std::int64_t id, bool ok, std::string_view ticket,
                                std::size_t length) {
  return ipc_call(kSettleMethod) + json_string(page) + "," + std::to_string(id) + (ok ? ",true" : ",false") + ",null," +
         json_string(ticket) + "," + std::to_string(length) + ");";
}

std::string upload_script(std::string_view page, std::int64_t id, std::string_view ticket) {
  return ipc_call(kUploadMethod) + json_string(page) + "," + std::to_string(id) + "," + json_string(ticket) + ");";
}

std::string emit_script(std::string_view event, const json& payload) {
  return ipc_call(kEmitMethod) + json_string(event) + "," +
         json_string(payload.dump(-1, ' ', false, json::error_handler_t::replace)) + ");";
}

std::string random_token() {
  std::random_device device;
  std::string out;
  static const char* hex = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) out += hex[device() & 15];
  return out;
}

}  // namespace desktop
