/*
 * Tests for serving the embedded web page. Files are stored brotli-compressed in an AssetSet.
 * serve_asset percent-decodes the request path, resolves it to a key, decompresses the bytes and
 * picks a content type; every answer carries the origin and content-security headers. The Fixture
 * builds an AssetSet from plain files the same way the real embedded table is built, and the last
 * test checks the real table itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "desktop/assets.hpp"
#include "desktop/brotli.hpp"
#include "desktop/embedded.hpp"

namespace {

using namespace std::string_literals;

// An asset set made of the given files, compressed as the build does it.
class Fixture {
 public:
  // The compressed buffers must outlive table_ and set_, which only point into them. The members
  // are declared before table_ and set_, so they are destroyed after them.
  explicit Fixture(std::map<std::string, std::string> files) {
    for (auto& [key, bytes] : files) {
      keys_.push_back(key);
      compressed_.push_back(desktop::brotli_compress(bytes));
    }
    // The table is built in a second loop, once compressed_ has stopped growing; building it in
    // the first loop could leave earlier pointers dangling when the vector reallocates.
    for (size_t i = 0; i < keys_.size(); ++i)
      table_.push_back(
          {keys_[i], {reinterpret_cast<const std::uint8_t*>(compressed_[i].data()), compressed_[i].size()}});
    set_ = std::make_unique<desktop::AssetSet>(table_);
  }
  const desktop::AssetSet& set() const { return *set_; }

 private:
  std::vector<std::string> keys_, compressed_;
  std::vector<desktop::EmbeddedFile> table_;
  std::unique_ptr<desktop::AssetSet> set_;
};

// Leading bytes that content_type_for is expected to identify as image/png whatever the key's
// extension says.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;

TEST(AssetServer, LooksUpExactThenHtmlThenFolderIndexThenEntryPageForRoutes) {
  Fixture fixture({{"/index.html", "<entry>"},
                   {"/about.html", "<about>"},
                   {"/docs/index.html", "<docs>"},
                   {"/app.js", "export {}"},
                   {"/a b.txt", "spaced"},
                   {"/caf\xC3\xA9.txt", "accent"}});
  struct Case {
    const char* path;
    int status;
    std::string body;
  };
  // Lookup tries the exact key, then key + ".html", then key + "/index.html", and finally the
  // entry page. Paths with an extension that match nothing fail with 500, and the message shows
  // the path without its leading slash.
  const Case cases[] = {
      {"/", 200, "<entry>"},
      {"", 200, "<entry>"},
      {"/index.html", 200, "<entry>"},
      {"/about", 200, "<about>"},
      {"/docs", 200, "<docs>"},
      {"/settings", 200, "<entry>"},
      {"/deep/route", 200, "<entry>"},
      {"/app.js", 200, "export {}"},
      {"/a%20b.txt", 200, "spaced"},
      {"/caf%C3%A9.txt", 200, "accent"},
      {"/missing.js", 500, "asset not found: missing.js"},
      {"/assets/missing.css", 500, "asset not found: assets/missing.css"},
      {"/%FF.js", 500, "asset not found: \xEF\xBF\xBD.js"},
  };
  for (const auto& c : cases) {
    const auto answer = desktop::serve_asset(fixture.set(), c.path);
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_EQ(answer.body, c.body) << c.path;
    if (c.status == 500) {
      EXPECT_EQ(answer.content_type, "text/plain") << c.path;
    }
  }
}

TEST(AssetServer, EveryAnswerCarriesOurOriginAndThePolicy) {
  Fixture fixture(std::map<std::string, std::string>{{"/index.html", "<entry>"}});
  for (const char* path : {"/", "/missing.png"}) {
    const auto answer = desktop::serve_asset(fixture.set(), path);
    std::map<std::string, std::string> headers(answer.headers.begin(), answer.headers.end());
    EXPECT_EQ(headers["Access-Control-Allow-Origin"], "tavizo://localhost") << path;
    EXPECT_NE(headers["Content-Security-Policy"].find("default-src 'self'"), std::string::npos) << path;
  }
}

// Bytes that the decoder rejects must give a 500 text/plain answer, not a truncated body.
TEST(AssetServer, ACorruptStreamIsAFailureNotAPartialFile) {
  const std::uint8_t junk[] = {0x1b, 0xff, 0x00, 0x12, 0x34};
  const desktop::EmbeddedFile table[] = {{"/index.html", junk}};
  const desktop::AssetSet set(table);
  const auto answer = desktop::serve_asset(set, "/");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.content_type, "text/plain");
}

// The .svg extension always wins. Otherwise the leading bytes are tried, then the case-insensitive
// extension, and text/html is used when neither matches.
TEST(ContentType, SvgByExtensionOthersByLeadingBytesThenExtension) {
  struct Case {
    const char* key;
    std::string bytes;
    const char* type;
  };
  const Case cases[] = {
      {"/favicon.svg", "<svg/>", "image/svg+xml"},
      {"/odd.svg", kPng, "image/svg+xml"},
      {"/tavizo-logo.png", kPng, "image/png"},
      {"/logo.bin", kPng, "image/png"},
      {"/font.woff2", "wOF2\0\1\0\0"s, "font/woff2"},
      {"/font.woff", "wOFF\0\1\0\0"s, "font/woff"},
      {"/photo.jpg", "\xFF\xD8\xFF\xE0"s, "image/jpeg"},
      {"/index.html", "<!doctype html>", "text/html"},
      {"/assets/index-abc.js", "export const a = 1;", "text/javascript"},
      {"/mod.mjs", "export {}", "text/javascript"},
      {"/assets/index-abc.css", "body{}", "text/css"},
      {"/data.json", "{}", "application/json"},
      {"/notes.txt", "hello", "text/plain"},
      {"/icon.ico", "\0\0\1\0\1\0\x10\x10"s, "image/vnd.microsoft.icon"},
      {"/UPPER.JS", "x", "text/javascript"},
      {"/no-extension", "plain words", "text/html"},
      {"/strange.xyz", "plain words", "text/html"},
  };
  for (const auto& c : cases) EXPECT_EQ(desktop::content_type_for(c.key, c.bytes), c.type) << c.key;
}

TEST(PercentDecode, DecodesEscapesAndReplacesIllFormedUtf8) {
  EXPECT_EQ(desktop::percent_decode_lossy("/a%2Fb%20c"), "/a/b c");
  // A trailing "%" or escapes without two hex digits are kept literally.
  EXPECT_EQ(desktop::percent_decode_lossy("100%"), "100%");
  EXPECT_EQ(desktop::percent_decode_lossy("%zz%4"), "%zz%4");
  EXPECT_EQ(desktop::percent_decode_lossy("%C3%A9"), "\xC3\xA9");
  // A lone lead byte becomes one replacement character; the encoded surrogate's three bytes each
  // become one.
  EXPECT_EQ(desktop::percent_decode_lossy("%C3"), "\xEF\xBF\xBD");
  EXPECT_EQ(desktop::percent_decode_lossy("%ED%A0%80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Brotli, RoundTripsAndRejectsTruncatedStreams) {
  std::string big;
  // Builds a large input from three-digit remainders, big enough to span more than one compressed
  // block.
  for (int i = 0; i < 20000; ++i) big += std::to_string(i * 7919 % 1000);
  for (const std::string& original : {""s, "a"s, big}) {
    const auto packed = desktop::brotli_compress(original);
    auto unpacked = desktop::brotli_decompress({reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size()});
    ASSERT_TRUE(unpacked.has_value());
    EXPECT_EQ(*unpacked, original);
  }
  const auto packed = desktop::brotli_compress(big);
  // Cutting the stream in half must give an empty result rather than the bytes decoded so far.
  EXPECT_FALSE(desktop::brotli_decompress({reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size() / 2}));
}

TEST(EmbeddedPage, HoldsTheEntryPageAndItsFilesDecompressIntact) {
  const desktop::AssetSet set(desktop::embedded::page_assets());
  ASSERT_NE(set.find("/index.html"), nullptr);
  ASSERT_NE(set.find("/tavizo-logo.png"), nullptr);
  ASSERT_NE(set.find("/favicon.svg"), nullptr);
  const auto entry = desktop::serve_asset(set, "/");
  ASSERT_EQ(entry.status, 200);
  EXPECT_EQ(entry.content_type, "text/html");
  for (const char* piece : {"<html lang=\"en\">", "<meta charset=\"UTF-8\"", "href=\"/tavizo-logo.png\"",
                            "<title>Tavizo</title>", "type=\"module\" crossorigin", "<div id=\"root\"></div>"})
    EXPECT_NE(entry.body.find(piece), std::string::npos) << piece;
  EXPECT_EQ(desktop::serve_asset(set, "/tavizo-logo.png").content_type, "image/png");
  // Every embedded file must decompress, and every key must start with "/" because lookups use
  // keys in that form.
  for (const auto& file : desktop::embedded::page_assets()) {
    auto bytes = desktop::brotli_decompress(file.compressed);
    EXPECT_TRUE(bytes.has_value()) << file.key;
    EXPECT_TRUE(file.key.starts_with("/")) << file.key;
  }
}

}  // namespace
