/*
 * Reads optional environment variables that override the base address of each outside service.
 * Each value is trimmed, checked and normalised into a lowercase scheme and host, with an optional
 * port and, for the one entry that allows it, a path. Good values overwrite the matching
 * ServiceHosts field through a member pointer. Bad values leave it unchanged and trigger a
 * warning. service_hosts reads the real environment once per process and keeps the result.
 */
#include "net/service_hosts.hpp"

#include <cctype>
#include <cstdlib>

#include "base/log.hpp"
#include "text/text.hpp"

namespace net {

namespace {

// `field` is a member pointer, so one loop can write any ServiceHosts string; `allow_path` keeps a
// path after the host.
struct Entry {
  std::string_view variable;
  std::string ServiceHosts::* field;
  bool allow_path;
};

const Entry kEntries[] = {
    {"TAVIZO_OPENAI_BASE_URL", &ServiceHosts::openai, false},
    {"TAVIZO_GOOGLE_TTS_BASE_URL", &ServiceHosts::google_tts, false},
    {"TAVIZO_DUCKDUCKGO_BASE_URL", &ServiceHosts::duckduckgo, false},
    {"TAVIZO_COMMONS_BASE_URL", &ServiceHosts::commons, false},
    {"TAVIZO_OPENLIBRARY_BASE_URL", &ServiceHosts::openlibrary, false},
    {"TAVIZO_ARCHIVE_BASE_URL", &ServiceHosts::archive, false},
    {"TAVIZO_SPOTIFY_WEB_BASE_URL", &ServiceHosts::spotify_web, false},
    {"TAVIZO_BROWSER_HOME_URL", &ServiceHosts::browser_home, true},
};

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_host_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (std::isalnum(u) && u < 0x80) || c == '-' || c == '.';
}

// The 5-character cap comes before the arithmetic, so `value` cannot overflow; "0" and "65536" are
// rejected, "8080" passes.
bool valid_port(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  long value = 0;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

bool is_loopback(std::string_view host) {
  return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

}  // namespace

std::vector<std::string_view> service_host_variables() {
  std::vector<std::string_view> names;
  for (const Entry& e : kEntries) names.push_back(e.variable);
  return names;
}

std::optional<std::string> parse_service_address(std::string_view value, bool allow_path) {
  const auto sep = value.find("://");
  // A value without "://" (e.g. "example.com") is rejected rather than assumed to be https.
  if (sep == std::string_view::npos) return std::nullopt;
  const std::string scheme = lower_ascii(value.substr(0, sep));
  if (scheme != "https" && scheme != "http") return std::nullopt;
  std::string_view rest = value.substr(sep + 3);

  // The authority ends at the first '/', '?' or '#'; everything from there on is the tail checked
  // below.
  const auto authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view tail = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);

  std::string_view host = authority;
  std::string_view port;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
      if (!valid_port(port)) return std::nullopt;
    }
    // Only the loopback literal is accepted in brackets.
    if (host != "[::1]") return std::nullopt;
  } else {
    if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (!valid_port(port)) return std::nullopt;
    }
    // Host characters are checked before lowercasing, so "API.Example.com" passes and is stored as
    // "api.example.com".
    if (host.empty() || host.front() == '.' || host.front() == '-') return std::nullopt;
    for (const char c : host) {
      if (!is_host_char(c)) return std::nullopt;
    }
  }
  const std::string lowered_host = lower_ascii(host);
  if (scheme == "http" && !is_loopback(lowered_host)) return std::nullopt;

  if (allow_path) {
    for (const char c : tail) {
      const auto u = static_cast<unsigned char>(c);
      // A path-bearing value must have no blanks, control bytes or fragment, so "/start?x=1" is
      // kept as written.
      if (u <= 0x20 || u == 0x7F || c == '#') return std::nullopt;
    }
  } else if (!tail.empty() && tail != "/") {
    return std::nullopt;
  }

  std::string out = scheme + "://" + lowered_host;
  if (!port.empty()) {
    out += ':';
    out += port;
  }
  // An allowed but empty path becomes "/".
  if (allow_path) out += tail.empty() ? std::string_view("/") : tail;
  return out;
}

ServiceHosts read_service_hosts(const EnvLookup& lookup, const Warn& warn) {
  ServiceHosts hosts;
  for (const Entry& e : kEntries) {
    const auto raw = lookup(e.variable);
    if (!raw) continue;
    // A variable that is unset, or only blank after trimming, is skipped silently, and the field
    // keeps its value.
    const std::string_view value = text::trim(*raw);
    if (value.empty()) continue;
    if (auto parsed = parse_service_address(value, e.allow_path)) {
      hosts.*(e.field) = std::move(*parsed);
    } else if (warn) {
      // Each field appears once in kEntries, so the "using" value named here is the field's
      // default-constructed one.
      warn(std::string(e.variable) +
           " ignored: not an https address, or an http address of a loopback host (127.0.0.1, [::1], localhost)" +
           (e.allow_path ? "" : " with no path") + "; using " + hosts.*(e.field));
    }
  }
  return hosts;
}

const ServiceHosts& service_hosts() {
  // Built on the first call under the language's thread-safe static initialisation; changes to the
  // environment made after that are not seen.
  static const ServiceHosts hosts = read_service_hosts(
      [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (!value) return std::nullopt;
        return std::string(value);
      },
      [](const std::string& text) { base::warn(text); });
  return hosts;
}

}  // namespace net
