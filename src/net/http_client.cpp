/*
 * Gives Request and Response their helper functions: a case-insensitive header lookup, request
 * builders, form encoding of text and query strings, standard status phrases, and removal of
 * sensitive header values from text. Everything here is a pure function of its arguments plus a
 * constant table.
 */
#include "net/http_client.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "text/text.hpp"

namespace net {

namespace {

// ranges::equal returns false on a length mismatch, so "Host" never matches "Hostname".
bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Replaces every occurrence, not just the first.
void redact(std::string& out, std::string_view secret) {
  out = text::replace_all(out, secret, "[redacted]");
}

// Searched linearly by status_text; codes absent from the table have no phrase.
struct Reason {
  long code;
  std::string_view phrase;
};

// The standard reason phrases (RFC 7231 and its companions).
constexpr std::array kReasons = {
    Reason{100, "Continue"},
    Reason{101, "Switching Protocols"},
    Reason{102, "Processing"},
    Reason{200, "OK"},
    Reason{201, "Created"},
    Reason{202, "Accepted"},
    Reason{203, "Non-Authoritative Information"},
    Reason{204, "No Content"},
    Reason{205, "Reset Content"},
    Reason{206, "Partial Content"},
    Reason{207, "Multi-Status"},
    Reason{208, "Already Reported"},
    Reason{226, "IM Used"},
    Reason{300, "Multiple Choices"},
    Reason{301, "Moved Permanently"},
    Reason{302, "Found"},
    Reason{303, "See Other"},
    Reason{304, "Not Modified"},
    Reason{305, "Use Proxy"},
    Reason{307, "Temporary Redirect"},
    Reason{308, "Permanent Redirect"},
    Reason{400, "Bad Request"},
    Reason{401, "Unauthorized"},
    Reason{402, "Payment Required"},
    Reason{403, "Forbidden"},
    Reason{404, "Not Found"},
    Reason{405, "Method Not Allowed"},
    Reason{406, "Not Acceptable"},
    Reason{407, "Proxy Authentication Required"},
    Reason{408, "Request Timeout"},
    Reason{409, "Conflict"},
    Reason{410, "Gone"},
    Reason{411, "Length Required"},
    Reason{412, "Precondition Failed"},
    Reason{413, "Payload Too Large"},
    Reason{414, "URI Too Long"},
    Reason{415, "Unsupported Media Type"},
    Reason{416, "Range Not Satisfiable"},
    Reason{417, "Expectation Failed"},
    Reason{418, "I'm a teapot"},
    Reason{421, "Misdirected Request"},
    Reason{422, "Unprocessable Entity"},
    Reason{423, "Locked"},
    Reason{424, "Failed Dependency"},
    Reason{426, "Upgrade Required"},
    Reason{428, "Precondition Required"},
    Reason{429, "Too Many Requests"},
    Reason{431, "Request Header Fields Too Large"},
    Reason{451, "Unavailable For Legal Reasons"},
    Reason{500, "Internal Server Error"},
    Reason{501, "Not Implemented"},
    Reason{502, "Bad Gateway"},
    Reason{503, "Service Unavailable"},
    Reason{504, "Gateway Timeout"},
    Reason{505, "HTTP Version Not Supported"},
    Reason{506, "Variant Also Negotiates"},
    Reason{507, "Insufficient Storage"},
    Reason{508, "Loop Detected"},
    Reason{510, "Not Extended"},
    Reason{511, "Network Authentication Required"},
};

}  // namespace

// Returns the first match in received order, so later duplicates are ignored.
std::optional<std::string> Response::header(std::string_view name) const {
  for (const Header& h : headers) {
    if (iequals(h.name, name)) return h.value;
  }
  return std::nullopt;
}

std::string user_agent(std::string_view home_page) {
  return "Tavizo/1.0 (+" + std::string(home_page) + ")";
}

// Marked sensitive, so the request never follows redirects and the value is redacted from error
// texts.
Header bearer(std::string_view key) {
  return Header{"Authorization", "Bearer " + std::string(key), true};
}

// Other fields keep their defaults: no redirects, no deadline of its own, and the client's body
// bound.
Request post_json(std::string url, std::string json, std::vector<Header> headers) {
  Request request;
  request.method = "POST";
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.body = JsonBody{std::move(json)};
  return request;
}

// Works byte by byte, so UTF-8 "é" becomes "%C3%A9" and "a b&" becomes "a+b%26".
std::string form_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // The < 0x80 test keeps high bytes encoded even under a locale where isalnum accepts them.
    if (std::isalnum(c) && c < 0x80) {
      out += ch;
    } else if (c == '*' || c == '-' || c == '.' || c == '_') {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // High nibble first, then low: 0x26 gives "%26".
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// An empty query returns the URL unchanged; otherwise "?" comes before the first pair and "&"
// before each later one.
std::string with_query(std::string_view url, const std::vector<FormField>& query) {
  std::string out(url);
  char separator = '?';
  for (const FormField& field : query) {
    out += separator;
    out += form_encode(field.name);
    out += '=';
    out += form_encode(field.value);
    separator = '&';
  }
  return out;
}

std::string status_text(long code) {
  for (const Reason& reason : kReasons) {
    if (reason.code == code) return std::to_string(code) + " " + std::string(reason.phrase);
  }
  // The unknown form omits the number, unlike the known form "404 Not Found".
  return "<unknown status code>";
}

std::string redact_secrets(std::string_view text, const Request& request) {
  std::string out(text);
  for (const Header& h : request.headers) {
    if (!h.sensitive) continue;
    // The whole header value is replaced first, so "Bearer abc" quoted as-is becomes "[redacted]".
    redact(out, h.value);
    // The token alone, as a peer that quotes it back would write it.
    std::string_view value = h.value;
    // Needs more than 7 characters so a bare "Bearer " has no token to remove. The prefix match
    // ignores case, so "bearer abc" also hides "abc".
    if (value.size() > 7 && iequals(value.substr(0, 7), "Bearer ")) redact(out, value.substr(7));
  }
  return out;
}

}  // namespace net
