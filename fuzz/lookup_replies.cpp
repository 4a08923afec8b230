// The answers of the lookup services (web search, Commons image search, Open
// Library) as the chat reads them, and the chat lines built from them. The
// first byte picks the service; the rest is the response body.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "abilities/ebooks.hpp"
#include "abilities/image_lookups.hpp"
#include "abilities/web_search.hpp"
#include "check.hpp"
#include "net/fake_http_client.hpp"
#include "text/text.hpp"

namespace {

template <class Results, class Key>
void check_unique(const Results& results, Key key) {
  // Every result must have a non-empty key that no earlier result shares; key picks the field,
  // such as the page or image address.
  std::set<std::string> seen;
  for (const auto& r : results) {
    FUZZ_CHECK(!key(r).empty());
    FUZZ_CHECK(seen.insert(key(r)).second);
  }
}

// Success and failure alike must produce text and an emotion, and a warning exactly when the
// lookup failed.
void check_reply(const abilities::LookupReply& reply, bool failed) {
  FUZZ_CHECK(!reply.text.empty());
  FUZZ_CHECK(!reply.emotion.empty());
  FUZZ_CHECK(reply.warning.has_value() == failed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // For example, a first byte of 4 gives service 1, the image search.
  const int service = data[0] % 3;
  std::string body(fuzz::as_text(data + 1, size - 1));

  net::FakeHttpClient http;
  // Every request the service makes gets status 200 with the fuzzed body, so the parsing of the
  // body is what gets exercised.
  http.set_handler(
      [&](const net::Request&) -> base::Result<net::Response> { return net::FakeHttpClient::answer(200, body); });
  const std::string query = "robot";

  if (service == 0) {
    const auto found = abilities::live_web_search({http, "http://127.0.0.1:9", "https://tavizo.invalid"}, query);
    if (found) {
      FUZZ_CHECK(found->size() <= abilities::kWebSearchCollectLimit);
      check_unique(*found, [](const auto& r) { return r.url; });
    }
    // Each language builds a reply from the same result; a failed lookup must still give a full
    // reply with a warning.
    for (const char* language : {"id", "en"}) check_reply(abilities::web_search_reply(found, query, language), !found);
  } else if (service == 1) {
    const auto found = abilities::live_image_search({http, "http://127.0.0.1:9", "https://tavizo.invalid"}, query);
    if (found) {
      FUZZ_CHECK(found->size() <= abilities::kImageSearchKept);
      check_unique(*found, [](const auto& r) { return r.image_url; });
    }
    for (const char* language : {"id", "en"})
      check_reply(abilities::image_search_reply(found, query, language), !found);
  } else {
    const auto found = abilities::ebook_lookup({http, "http://127.0.0.1:9", "http://127.0.0.1:9"}, query);
    if (found) {
      FUZZ_CHECK(found->size() <= abilities::kEbookReferencesKept);
      for (const auto& book : *found) {
        // Titles must come out non-empty and already trimmed, and authors non-empty.
        FUZZ_CHECK(!book.title.empty() && book.title == text::trim(book.title));
        FUZZ_CHECK(!book.author.empty());
      }
    }
    for (const char* language : {"id", "en"})
      check_reply(abilities::ebook_reply(found, query, language, std::string("Dina")), !found);
  }
  return 0;
}
