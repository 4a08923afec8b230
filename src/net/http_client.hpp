#pragma once

// The port every outside service of the conversation engine, voice and lookups
// goes through. The real one is libcurl (curl_http_client.hpp); tests use the
// in-memory fake (fake_http_client.hpp) or a loopback server.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace net {

struct Header {
  std::string name;
  std::string value;
  // A key or token: never logged, never part of an error text.
  bool sensitive = false;
};

struct FormField {
  std::string name;
  std::string value;
};

struct MultipartPart {
  std::string name;
  std::string data;
  std::string file_name;     // empty: a plain field
  std::string content_type;  // empty: none sent
};

struct NoBody {};
struct JsonBody {
  std::string text;  // already serialised; sent as application/json
};
struct FormBody {
  std::vector<FormField> fields;  // sent in this order, form-encoded
};
struct MultipartBody {
  std::vector<MultipartPart> parts;
};
using Body = std::variant<NoBody, JsonBody, FormBody, MultipartBody>;

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  Body body;
  // Only honoured when no header is sensitive: keyed requests never follow a
  // redirect, so a key cannot be carried to another host.
  bool follow_redirects = false;
  // When the whole exchange must be over; several requests of one call share
  // one. None: the client's own total limit from now.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  // The largest answer body taken; 0: the client's own bound.
  std::uint64_t max_body_bytes = 0;
};

struct Response {
  long status = 0;
  std::vector<Header> headers;  // as received, names as the server wrote them
  std::string body;             // as text; ill-formed UTF-8 replaced by U+FFFD
  std::string raw_body;         // the bytes as received (audio, images)

  bool ok() const { return status >= 200 && status <= 299; }
  // The first header of that name (ASCII case ignored).
  std::optional<std::string> header(std::string_view name) const;
};

// What a peer may send: a longer body ends the request as a transport error,
// so no answer can fill the memory, the store or a backup.
inline constexpr std::uint64_t kMaxBodyBytes = 8ull << 20;
inline constexpr std::uint64_t kMaxAudioBodyBytes = 16ull << 20;  // speech audio
// Total deadlines: a model call (both of its requests), and every other call
// (speech with its retry, a transcription, a lookup).
inline constexpr std::chrono::seconds kModelDeadline{30};
inline constexpr std::chrono::seconds kServiceDeadline{60};

// A deadline this long from now.
inline std::chrono::steady_clock::time_point deadline_in(std::chrono::steady_clock::duration d) {
  return std::chrono::steady_clock::now() + d;
}

// The time limits of every request: a connection must be made within `connect`,
// a transfer that moves less than 1 byte per second for `low_speed_time` is
// aborted, and a request without a deadline of its own ends after `total`.
// Each ends as an ordinary transport error.
struct Limits {
  std::chrono::milliseconds connect{15'000};
  std::chrono::seconds low_speed_time{60};
  std::chrono::milliseconds total{kServiceDeadline};
  std::uint64_t max_body_bytes = kMaxBodyBytes;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A response with any status, or an error of kind `transport` with the
  // transport's text when no response arrived.
  virtual base::Result<Response> send(const Request& request) = 0;
};

// The product's User-Agent, as every request of ours names it:
// "Tavizo/1.0 (+{home page})".
inline constexpr std::string_view kDefaultHomePage = "https://tavizo.app";
std::string user_agent(std::string_view home_page = kDefaultHomePage);

// "Bearer {key}" as a sensitive Authorization header.
Header bearer(std::string_view key);

// A POST of a JSON text.
Request post_json(std::string url, std::string json, std::vector<Header> headers = {});

// application/x-www-form-urlencoded, as an HTML form encodes it: ASCII letters,
// digits and "*-._" stay, a blank becomes "+", every other byte is %XX.
std::string form_encode(std::string_view text);
// The URL followed by "?" and the pairs form-encoded and joined with "&", in order.
std::string with_query(std::string_view url, const std::vector<FormField>& query);

// "{code} {reason phrase}", e.g. "429 Too Many Requests"; a code without a
// standard phrase gives "<unknown status code>".
std::string status_text(long code);

// The text with every secret of the request (the values of its sensitive
// headers, and the token behind "Bearer ") replaced by "[redacted]". Error
// texts that quote a peer's answer go through this, since a peer may echo a key.
std::string redact_secrets(std::string_view text, const Request& request);

}  // namespace net
