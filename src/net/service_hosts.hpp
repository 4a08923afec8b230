#pragma once

// Where the outside services live. Each address is a setting of the process
// environment only (never of a .env file, so a planted file cannot send a key
// to another host): https for any host, http only for a loopback host, which
// is how a local OpenAI-compatible server or a test's fake is used.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Every address is scheme://host[:port] with no trailing slash, so a client
// appends its path ("/v1/responses"); the browser home page is a full address.
struct ServiceHosts {
  std::string openai = "https://api.openai.com";
  std::string google_tts = "https://texttospeech.googleapis.com";
  std::string duckduckgo = "https://api.duckduckgo.com";
  std::string commons = "https://commons.wikimedia.org";
  std::string openlibrary = "https://openlibrary.org";
  std::string archive = "https://archive.org";
  std::string spotify_web = "https://open.spotify.com";
  std::string browser_home = "https://duckduckgo.com/";

  bool operator==(const ServiceHosts&) const = default;
};

// Reads one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
// Receives one warning text (never the rejected value, which may hold a secret).
using Warn = std::function<void(const std::string& text)>;

// TAVIZO_OPENAI_BASE_URL, TAVIZO_GOOGLE_TTS_BASE_URL, TAVIZO_DUCKDUCKGO_BASE_URL,
// TAVIZO_COMMONS_BASE_URL, TAVIZO_OPENLIBRARY_BASE_URL, TAVIZO_ARCHIVE_BASE_URL,
// TAVIZO_SPOTIFY_WEB_BASE_URL, TAVIZO_BROWSER_HOME_URL.
std::vector<std::string_view> service_host_variables();

// Each host from its variable: unset or blank keeps the default silently; a
// value that is not acceptable keeps the default with a warning.
ServiceHosts read_service_hosts(const EnvLookup& lookup, const Warn& warn);

// The normalised address, or nullopt when the value is not acceptable:
// "https://" or, for 127.0.0.1, [::1] and localhost, "http://" (scheme in any
// case), then a host and an optional port 1-65535; no user part, query or
// fragment. A path is allowed only with `allow_path`; otherwise a single
// trailing "/" is dropped.
std::optional<std::string> parse_service_address(std::string_view value, bool allow_path);

// The process's hosts, read from the real environment the first time this is
// called (warnings go to the log). The app calls it before it loads
// its .env file, so only the real environment can set them.
const ServiceHosts& service_hosts();

}  // namespace net
