#include "desktop/bridge.hpp"

#include <fstream>
#include <random>

namespace desktop {

using json = nlohmann::json;

std::expected<BridgeRequest, std::string> parse_bridge_request(std::string_view text) {
  const json message = json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return std::unexpected("bridge message is not a JSON object");
  BridgeRequest request;
  const auto id = message.find("id");
  if (id == message.end() || !id->is_number_integer()) return std::unexpected("bridge message has no id");
  request.id = id->get<std::int64_t>();
  for (auto [field, key] :
       {std::pair{&request.page, "page"}, std::pair{&request.token, "token"}, std::pair{&request.cmd, "cmd"}}) {
    const auto it = message.find(key);
    if (it == message.end() || !it->is_string()) return std::unexpected(std::string("bridge message has no ") + key);
    *field = it->get<std::string>();
  }
  if (const auto args = message.find("args"); args != message.end()) request.args = *args;
  return request;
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
  const token = )JS";
  script += json_string(token);
  script += R"JS(;
  const bytes = new Uint8Array(12);
  crypto.getRandomValues(bytes);
  const page = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  const pending = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextListener = 1;

  const invoke = (cmd, args) =>
    new Promise((resolve, reject) => {
      const id = nextCall++;
      let message;
      try {
        message = JSON.stringify({ id, page, token, cmd: String(cmd), args: args === undefined || args === null ? {} : args });
      } catch (error) {
        reject(String((error && error.message) || error));
        return;
      }
      pending.set(id, { resolve, reject });
      post(message);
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

  const settle = (forPage, id, ok, text) => {
    if (forPage !== page) return;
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
      call.reject("malformed reply: " + String((error && error.message) || error));
    }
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
  Object.defineProperty(window, "__TAVIZO_SHELL_IPC__", hidden({ settle, emit }));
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
