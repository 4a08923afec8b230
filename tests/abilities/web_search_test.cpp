/*
 * Tests live_web_search, which sends one GET to a JSON instant-answer API and flattens its
 * abstract and related topics into at most six title, link and snippet results. It also tests
 * web_search_reply, which turns that outcome, results or error, into a chat reply in English or
 * Indonesian with an emotion and an optional warning. A WebSearchService holds the HTTP client,
 * the base URL and a homepage string that is placed into the User-Agent header. Failures travel as
 * the error side of the result and are passed straight to web_search_reply.
 */
#include "abilities/web_search.hpp"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "net/fake_http_client.hpp"

namespace {

using abilities::LiveWebSearchResult;
using abilities::WebSearchService;

constexpr const char* kBase = "http://127.0.0.1:9";

std::string header(const net::Request& request, std::string_view name) {
  for (const auto& h : request.headers) {
    if (h.name == name) return h.value;
  }
  return "<none>";
}

// Builds a related-topic object with only the two fields the parser reads.
nlohmann::json topic(const std::string& url, const std::string& text) {
  return {{"FirstURL", url}, {"Text", text}};
}

TEST(WebSearch, RequestAddressAndUserAgent) {
  net::FakeHttpClient http;
  http.then(200, "{}");
  const WebSearchService service{http, kBase, "https://maker.example"};
  // The query is trimmed before encoding; spaces become '+' and '&' becomes %26, followed by the
  // fixed format flags. An empty JSON object gives an empty list, not an error.
  const auto results = abilities::live_web_search(service, "  harga emas & perak  ");
  ASSERT_TRUE(results);
  EXPECT_TRUE(results->empty());
  ASSERT_EQ(http.request_count(), 1u);
  const auto request = http.requests()[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.url,
            "http://127.0.0.1:9/?q=harga+emas+%26+perak&format=json&no_html=1&no_redirect=1&skip_disambig=1");
  EXPECT_EQ(header(request, "User-Agent"), "Tavizo/1.0 (+https://maker.example)");
  // The request carries only the User-Agent and no authorization header.
  EXPECT_EQ(request.headers.size(), 1u);
}

TEST(WebSearch, EmptyQueryMakesNoRequest) {
  net::FakeHttpClient http;
  // A whitespace-only query makes no request and succeeds with no results. The reply for no
  // results is "confused" with no warning, whatever the query text.
  const auto results = abilities::live_web_search({http, kBase, "h"}, " \n ");
  ASSERT_TRUE(results);
  EXPECT_TRUE(results->empty());
  EXPECT_EQ(http.request_count(), 0u);
  const auto reply = abilities::web_search_reply(*results, "", "en");
  EXPECT_EQ(reply.text, "I could not get web results yet. Try another keyword or be more specific.");
  EXPECT_EQ(reply.emotion, "confused");
  EXPECT_FALSE(reply.warning);
}

TEST(WebSearch, AbstractAndTopicsCollectedDepthFirstUpToSix) {
  nlohmann::json body = {
      {"AbstractURL", " https://a.example/jakarta "},
      {"Heading", " Jakarta "},
      {"AbstractText", " Capital city. "},
      {"RelatedTopics",
       {
           topic("https://a.example/jakarta", "Duplicate of the abstract - skipped"),
           {{"Name", "group"},
            {"FirstURL", "https://ignored.example"},
            {"Text", "a group's own text is not read"},
            {"Topics",
             {topic("https://b.example", "Jakarta - capital of Indonesia - Wikipedia"),
              {{"Topics", {topic("https://c.example", "Nested deep")}}}}}},
           topic("", "no link"),
           topic("https://d.example", "   "),
           {{"FirstURL", 5}, {"Text", "link not text"}},
           "not an object",
           topic("https://e.example", "E - e"),
           topic("https://f.example", "F - f"),
           topic("https://g.example", "G - g"),
           topic("https://h.example", "H - h"),
           topic("https://i.example", "I - i"),
       }},
  };
  net::FakeHttpClient http;
  http.then(200, body.dump());
  const auto results = abilities::live_web_search({http, kBase, "h"}, "jakarta");
  ASSERT_TRUE(results) << results.error();
  // Topic text splits at the first " - " into title and snippet ("Jakarta - capital of Indonesia -
  // Wikipedia" keeps the rest as the snippet). Text without the separator becomes the title with
  // an empty snippet.
  const std::vector<LiveWebSearchResult> want = {
      {"Jakarta", "https://a.example/jakarta", "Capital city."},
      {"Jakarta", "https://b.example", "capital of Indonesia - Wikipedia"},
      {"Nested deep", "https://c.example", ""},
      {"E", "https://e.example", "e"},
      {"F", "https://f.example", "f"},
      {"G", "https://g.example", "g"},
  };
  EXPECT_EQ(*results, want);

  const auto reply = abilities::web_search_reply(*results, "jakarta", "en");
  EXPECT_EQ(reply.emotion, "curious");
  EXPECT_FALSE(reply.warning);
  // Only the first five results are listed, numbered, with an em dash before the link. A snippet
  // line indented by three spaces appears only when the snippet is non-empty, and a fixed offer
  // line closes the reply.
  EXPECT_EQ(reply.text,
            "Here are live web search results for \"jakarta\":\n"
            "1. Jakarta \u2014 https://a.example/jakarta\n   Capital city.\n"
            "2. Jakarta \u2014 https://b.example\n   capital of Indonesia - Wikipedia\n"
            "3. Nested deep \u2014 https://c.example\n"
            "4. E \u2014 https://e.example\n   e\n"
            "5. F \u2014 https://f.example\n   f\n\n"
            "If you want, I can summarize and compare the top sources.");
  // Upper-case "EN" gives the Indonesian wording, so only exact "en" selects English.
  const auto id = abilities::web_search_reply(*results, "jakarta", "EN");
  EXPECT_TRUE(id.text.starts_with("Ini hasil web search real-time untuk \"jakarta\":\n1. Jakarta"));
  EXPECT_TRUE(id.text.ends_with("\n\nKalau mau, aku bisa ringkas dan bandingkan sumber terbaiknya."));
}

// A blank Heading gives an empty title with no fallback, while a missing or non-string Heading
// falls back to the trimmed query. An abstract without AbstractText has an empty snippet.
TEST(WebSearch, AbstractTitle) {
  struct Case {
    nlohmann::json body;
    std::string title;
  } cases[] = {
      {{{"AbstractURL", "https://x.example"}, {"Heading", "  "}}, ""},
      {{{"AbstractURL", "https://x.example"}}, "the query"},
      {{{"AbstractURL", "https://x.example"}, {"Heading", 7}}, "the query"},
  };
  for (const auto& c : cases) {
    net::FakeHttpClient http;
    http.then(200, c.body.dump());
    const auto results = abilities::live_web_search({http, kBase, "h"}, " the query ");
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), 1u);
    EXPECT_EQ((*results)[0].title, c.title) << c.body;
    EXPECT_EQ((*results)[0].snippet, "");
  }
  // No usable abstract link and no topics: an empty list, not a failure.
  net::FakeHttpClient http;
  // A blank AbstractURL is skipped, and a RelatedTopics that is not an array is ignored instead of
  // failing.
  http.then(200, R"({"AbstractURL":"  ","RelatedTopics":"no"})");
  const auto results = abilities::live_web_search({http, kBase, "h"}, "q");
  ASSERT_TRUE(results);
  EXPECT_TRUE(results->empty());
}

// Transport errors, non-200 statuses and unparsable bodies all give the same apology per language
// and a "confused" emotion, with the detail only in the warning. For the HTML body only the prefix
// is checked, since the decode message is not pinned.
TEST(WebSearch, EveryFailureGivesTheFriendlyLine) {
  struct Case {
    std::function<void(net::FakeHttpClient&)> script;
    std::string warning_prefix;
  } cases[] = {
      {[](net::FakeHttpClient& h) { h.then_transport_error("could not connect"); },
       "live web search failed: could not connect"},
      {[](net::FakeHttpClient& h) { h.then(503, "down"); },
       "live web search failed: duckduckgo status 503 Service Unavailable"},
      {[](net::FakeHttpClient& h) { h.then(200, "<html>"); }, "live web search failed: "},
  };
  for (const auto& c : cases) {
    net::FakeHttpClient http;
    c.script(http);
    const auto outcome = abilities::live_web_search({http, kBase, "h"}, "cuaca");
    ASSERT_FALSE(outcome);
    // "id" selects the Indonesian apology here.
    for (const char* language : {"en", "id"}) {
      const auto reply = abilities::web_search_reply(outcome, "cuaca", language);
      EXPECT_EQ(reply.text,
                std::string(language) == "en"
                    ? "Web search is temporarily unavailable. Please check your internet connection and retry."
                    : "Web search sedang tidak tersedia sementara. Cek koneksi internet lalu coba lagi.");
      EXPECT_EQ(reply.emotion, "confused");
      ASSERT_TRUE(reply.warning);
      EXPECT_TRUE(reply.warning->starts_with(c.warning_prefix)) << *reply.warning;
    }
  }
}

}  // namespace
