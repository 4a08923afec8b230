#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "desktop/bridge_protocol.hpp"
#include "desktop/embedded.hpp"

namespace desktop {

// The page may load only from our own origin; it may talk to https services
// (the cloud, image search results) and use data/blob URLs for media it made.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: https:; media-src 'self' data: blob: https:; font-src 'self' data:; "
    "connect-src 'self' https:; worker-src 'self' blob:; object-src 'none'; base-uri 'none'; "
    "form-action 'none'; frame-src 'none'; frame-ancestors 'none'";

// Percent-decodes a URL path; ill-formed UTF-8 in the result becomes U+FFFD.
std::string percent_decode_lossy(std::string_view text);

// The MIME type of an asset: ".svg" by its extension; otherwise by the
// file's leading bytes, falling back to the extension when the bytes name
// nothing or only plain text; unknown extensions are "text/html".
std::string content_type_for(std::string_view key, std::string_view bytes);

// The built page by key, for exact-match lookups.
class AssetSet {
 public:
  explicit AssetSet(std::span<const EmbeddedFile> files);
  const EmbeddedFile* find(std::string_view key) const;
  std::size_t size() const { return index_.size(); }

 private:
  std::unordered_map<std::string_view, const EmbeddedFile*> index_;
};

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Answers one request path (as written in the URL, query excluded):
// the exact key, then key + ".html", key + "/index.html", and for a path whose
// last segment has no extension the entry page; otherwise 500
// "asset not found: {path}". Every answer carries our origin in
// Access-Control-Allow-Origin and the content security policy.
AssetResponse serve_asset(const AssetSet& assets, std::string_view raw_path);

}  // namespace desktop
