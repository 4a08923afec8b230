/*
 * Serves the embedded, brotli-compressed page to the webview. A request path is percent-decoded,
 * then looked up in the asset index, with ".html", "/index.html" and entry-page fallbacks. The
 * match is decompressed and labelled with a MIME type: magic bytes win, then a small extension
 * table, except that ".svg" is always chosen by extension. Headers for the origin and the content
 * security policy are added before any lookup, so 500 failures carry them too.
 */
#include "desktop/assets.hpp"

#include <array>
#include <cstring>

#include "desktop/brotli.hpp"
#include "text/text.hpp"

namespace desktop {
namespace {

// Returns -1 for a non-hex character, so the caller can keep a sequence like "%zz" as literal
// text.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the last path segment counts: "/a.b/c" has no extension, and "file." yields an empty one,
// the same as none.
std::string_view extension_of(std::string_view key) {
  const auto slash = key.rfind('/');
  const auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return name.substr(dot + 1);
}

bool starts_with(std::string_view bytes, std::string_view magic, size_t at = 0) {
  return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

using namespace std::string_view_literals;

// Binary formats the page may carry; text formats are left to the extension.
std::string_view sniff(std::string_view b) {
  if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with(b, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts_with(b, "GIF87a"sv) || starts_with(b, "GIF89a"sv)) return "image/gif";
  if (starts_with(b, "RIFF"sv) && starts_with(b, "WEBP"sv, 8)) return "image/webp";
  if (starts_with(b, "RIFF"sv) && starts_with(b, "WAVE"sv, 8)) return "audio/x-wav";
  // These two signatures need more bytes than the signature itself, so a file holding only "BM" is
  // not taken for a bitmap.
  if (starts_with(b, "BM"sv) && b.size() > 14) return "image/bmp";
  if (starts_with(b, "\x00\x00\x01\x00"sv) && b.size() > 6) return "image/vnd.microsoft.icon";
  if (starts_with(b, "wOFF"sv)) return "font/woff";
  if (starts_with(b, "wOF2"sv)) return "font/woff2";
  if (starts_with(b, "\x00\x01\x00\x00\x00"sv)) return "font/ttf";
  if (starts_with(b, "OTTO"sv)) return "font/otf";
  if (starts_with(b, "%PDF"sv)) return "application/pdf";
  if (starts_with(b,
                  "\x00"
                  "asm"sv))
    return "application/wasm";
  if (starts_with(b, "ID3"sv) || starts_with(b, "\xFF\xFB"sv) || starts_with(b, "\xFF\xF3"sv)) return "audio/mpeg";
  if (starts_with(b, "OggS"sv)) return "audio/ogg";
  if (starts_with(b, "\x1A\x45\xDF\xA3"sv)) return "video/webm";
  // The type tag sits four bytes in, after the box length, so the first four bytes are not
  // compared.
  if (starts_with(b, "ftyp"sv, 4)) return "video/mp4";
  if (starts_with(b, "PK\x03\x04"sv)) return "application/zip";
  if (starts_with(b, "\x1F\x8B"sv)) return "application/gzip";
  return {};
}

std::string_view by_extension(std::string_view ext) {
  struct Entry {
    std::string_view ext, type;
  };
  static constexpr std::array<Entry, 16> table{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"svg", "image/svg+xml"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"csv", "text/csv"},
      {"ico", "image/vnd.microsoft.icon"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"txt", "text/plain"},
  }};
  for (const auto& e : table) {
    if (e.ext.size() == ext.size() && std::equal(ext.begin(), ext.end(), e.ext.begin(), [](char a, char b) {
          // Only the request's extension is lowercased, so the table entries must be lowercase;
          // "CSS" matches "css".
          return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b;
        }))
      return e.type;
  }
  // An unknown or empty extension falls back to HTML.
  return "text/html";
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) {
  std::string raw;
  raw.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two characters after it to decode; a trailing "%4" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    raw += text[i];
  }
  // Decoded bytes can form broken UTF-8, which becomes U+FFFD here.
  return text::to_valid_utf8(raw);
}

std::string content_type_for(std::string_view key, std::string_view bytes) {
  const auto ext = extension_of(key);
  if (ext == "svg") return "image/svg+xml";
  if (const auto sniffed = sniff(bytes); !sniffed.empty()) return std::string(sniffed);
  return std::string(by_extension(ext));
}

AssetSet::AssetSet(std::span<const EmbeddedFile> files) {
  // The map holds pointers into `files`, so those entries must outlive the set. emplace keeps the
  // first of any duplicate keys.
  for (const auto& file : files) index_.emplace(file.key, &file);
}

const EmbeddedFile* AssetSet::find(std::string_view key) const {
  const auto it = index_.find(key);
  return it == index_.end() ? nullptr : it->second;
}

AssetResponse serve_asset(const AssetSet& assets, std::string_view raw_path) {
  AssetResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(kAppOrigin));
  response.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));

  std::string path = percent_decode_lossy(raw_path);
  // The slash is stripped and later re-added to form the key. "/" becomes "", then "index.html",
  // giving the key "/index.html".
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";

  const EmbeddedFile* found = nullptr;
  std::string key = "/" + path;
  // Tried in order; "/about" checks "/about", then "/about.html", then "/about/index.html".
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
    if ((found = assets.find(candidate))) {
      key = candidate;
      break;
    }
  }
  // Paths without an extension are the page's own routes and get the entry
  // page; a missing script, stylesheet or image must fail loudly instead of
  // arriving as HTML.
  if (!found && extension_of(path).empty() && (found = assets.find("/index.html"))) key = "/index.html";

  auto failure = [&](std::string text) {
    response.status = 500;
    response.content_type = "text/plain";
    response.body = std::move(text);
    return response;
  };
  if (!found) return failure("asset not found: " + path);

  // Every request decompresses the file again; nothing is cached here.
  auto bytes = brotli_decompress(found->compressed);
  if (!bytes) return failure("asset " + path + " is unreadable: " + bytes.error().text);
  // The type is taken from the matched key, so "/about" served as "/about.html" is labelled by the
  // ".html" extension.
  response.content_type = content_type_for(key, *bytes);
  response.body = std::move(*bytes);
  return response;
}

}  // namespace desktop
