#pragma once

// The port every outside service of the conversation engine, voice and lookups
// goes through. The real one is libcurl (curl_http_client.hpp); tests use the
// in-memory fake (fake_http_client.hpp) or a loopback server.

#include <chrono>
#include <cstdint>
#include <string>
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
  std::string text;  // already serialised
};
struct FormBody {
  std::vector<FormField> fields;  // sent in this order, percent-encoded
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
  // Decision: keyed requests never follow a redirect.
  bool follow_redirects = false;
};

struct Response {
  long status = 0;
  std::vector<Header> headers;
  std::string body;  // as text; ill-formed UTF-8 replaced by U+FFFD
  std::string raw_body;  // the bytes as received (audio, images)
};

struct Limits {
  std::chrono::seconds connect{15};
  // Abort a transfer that moves less than 1 byte per second for this long.
  std::chrono::seconds low_speed_time{60};
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // A response with any status, or an error of kind `transport` with the
  // transport's text when no response arrived.
  virtual base::Result<Response> send(const Request& request) = 0;
};

}  // namespace net
