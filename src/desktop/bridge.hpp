#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace desktop {

// Name of the WebKit script-message handler the injected script posts to.
inline constexpr const char* kMessageHandler = "tavizo";

// One request of the page: {id, page, token, cmd, args}.
struct BridgeRequest {
  std::int64_t id = 0;
  std::string page;   // random id of the document that asked; answers name it
  std::string token;  // the secret the injected script carries
  std::string cmd;
  nlohmann::json args = nlohmann::json::object();
};

std::expected<BridgeRequest, std::string> parse_bridge_request(std::string_view text);

// The script injected at document start into the main frame of our own pages:
// defines window.__TAVIZO_SHELL__ = {invoke(cmd, args) -> Promise,
// listen(event, handler) -> Promise<unlisten>}.
std::string bridge_user_script(std::string_view token);

// Script that settles one pending call: `json_result` is compact JSON;
// a rejection's message is sent as a JSON string.
std::string resolve_script(std::string_view page, std::int64_t id, std::string_view json_result);
std::string reject_script(std::string_view page, std::int64_t id, std::string_view message);

// Script that hands one event to the page's listeners.
std::string emit_script(std::string_view event, const nlohmann::json& payload);

// True for tavizo://localhost URLs (our embedded pages).
bool is_own_origin(std::string_view uri);

// A JSON string literal of `text`; ill-formed UTF-8 becomes U+FFFD.
std::string json_string(std::string_view text);

// A fresh random token (hex).
std::string random_token();

}  // namespace desktop
