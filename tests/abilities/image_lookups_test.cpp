/*
 * Tests the image search and image generation helpers against a scripted fake HTTP client. They
 * check the requests the helpers build, how the JSON replies are read, and the English and
 * Indonesian replies made from the results. Each test queues replies with then() before the call
 * and inspects the recorded requests afterwards.
 */
#include "abilities/image_lookups.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "net/fake_http_client.hpp"

namespace {

using abilities::LiveImageSearchResult;

// Used only to build the expected request addresses; the fake client answers in place of a server.
constexpr const char* kBase = "http://127.0.0.1:9";

// Builds one search page in the shape the search reads: a title plus an imageinfo array holding
// one object with mime, url and, when given, descriptionurl.
nlohmann::json page(const std::string& title, const std::string& mime, const std::string& url,
                    const std::string& description = "") {
  nlohmann::json info = {{"mime", mime}, {"url", url}};
  // The key is left out rather than set to "", so the no-description path is exercised; page "100"
  // sets a blank value directly.
  if (!description.empty()) info["descriptionurl"] = description;
  return {{"title", title}, {"imageinfo", {info}}};
}

TEST(ImageSearch, RequestAddress) {
  net::FakeHttpClient http;
  http.then(200, R"({"query":{"pages":{}}})");
  // The query is trimmed and its space becomes '+'. The '|' between url and mime is sent as %7C,
  // and the third argument appears only in the User-Agent contact part.
  const auto results = abilities::live_image_search({http, kBase, "https://maker.example"}, " kucing oren ");
  ASSERT_TRUE(results);
  EXPECT_TRUE(results->empty());
  const auto request = http.requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.url,
            "http://127.0.0.1:9/w/api.php?action=query&format=json&origin=*&generator=search&gsrnamespace=6"
            "&gsrlimit=10&gsrsearch=kucing+oren&prop=imageinfo&iiprop=url%7Cmime");
  ASSERT_EQ(request.headers.size(), 1u);
  EXPECT_EQ(request.headers[0].name, "User-Agent");
  EXPECT_EQ(request.headers[0].value, "Tavizo/1.0 (+https://maker.example)");
}

TEST(ImageSearch, PagesInKeyOrderCleanedFilteredAndDeduplicated) {
  // Dropped entries are those with a non-"image/" mime (case-sensitive), no imageinfo, a blank
  // url, or a url already kept after trimming. "File:" prefixes are removed repeatedly,
  // underscores become spaces, and a missing title becomes "Image".
  nlohmann::json pages = {
      {"12", page("File:Red_panda_(Ailurus_fulgens).jpg", "image/jpeg", " https://img/12.jpg ", " https://desc/12 ")},
      {"7", page("File:File:Seven.png", "image/png", "https://img/7.png")},
      {"100", {{"imageinfo", {{{"mime", "image/gif"}, {"url", "https://img/100.gif"}, {"descriptionurl", "  "}}}}}},
      {"200", page("Doc.pdf", "application/pdf", "https://img/doc.pdf")},
      {"300", page("Clip", "video/webm", "https://img/clip.webm")},
      {"400", {{"title", "No info"}}},
      {"500", page("Upper", "Image/png", "https://img/upper.png")},    // the prefix is case-sensitive
      {"600", page("Same as 12", "image/png", "https://img/12.jpg")},  // after trimming, 12's address
      {"650", page("Blank url", "image/png", "   ")},
  };
  net::FakeHttpClient http;
  http.then(200, nlohmann::json{{"query", {{"pages", pages}}}}.dump());
  const auto results = abilities::live_image_search({http, kBase, "h"}, "x");
  ASSERT_TRUE(results) << results.error();
  // The pages are read in the object's key order, which nlohmann::json sorts as strings: "100" <
  // "12" < "600" < "7". So 100 comes first, and 12 is kept before 600 repeats its address.
  const std::vector<LiveImageSearchResult> want = {
      {"Image", "https://img/100.gif", std::nullopt},
      {"Red panda (Ailurus fulgens).jpg", "https://img/12.jpg", "https://desc/12"},
      {"Seven.png", "https://img/7.png", std::nullopt},
  };
  EXPECT_EQ(*results, want);
}

TEST(ImageSearch, FiveKeptFourShown) {
  nlohmann::json pages = nlohmann::json::object();
  // Keys "0" to "9" are single digits, so string order matches numeric order.
  for (int i = 0; i < 10; ++i) {
    pages[std::to_string(i)] = page("File:P_" + std::to_string(i), "image/png", "https://img/" + std::to_string(i),
                                    i == 1 ? "https://desc/1" : "");
  }
  net::FakeHttpClient http;
  http.then(200, nlohmann::json{{"query", {{"pages", pages}}}}.dump());
  const auto results = abilities::live_image_search({http, kBase, "h"}, "p");
  ASSERT_TRUE(results);
  // Only five of the ten valid pages are kept.
  EXPECT_EQ(results->size(), 5u);
  // The reply numbers the items from 1 and shows at most four of them. An indented "source:" line
  // is added only when a description address exists.
  const auto reply = abilities::image_search_reply(*results, "p", "en");
  EXPECT_EQ(reply.emotion, "excited");
  EXPECT_EQ(reply.text,
            "Done, here are live image results for \"p\":\n"
            "1. P 0: https://img/0\n"
            "2. P 1: https://img/1\n   source: https://desc/1\n"
            "3. P 2: https://img/2\n"
            "4. P 3: https://img/3\n\n"
            "Open any link, and I can refine style (cute, realistic, neon, minimal).");
  // "id" changes the opening and closing lines; the item lines stay the same.
  const auto id = abilities::image_search_reply(*results, "p", "id");
  EXPECT_TRUE(
      id.text.starts_with("Siap, ini hasil gambar real-time untuk \"p\":\n1. P 0: https://img/0\n2. P 1: "
                          "https://img/1\n   source: https://desc/1\n"));
  EXPECT_TRUE(
      id.text.ends_with("\n\nBuka link mana saja, nanti aku bisa refine stylenya (imut, realistis, neon, minimal)."));
}

TEST(ImageSearch, OutcomesAndFailures) {
  struct Case {
    std::function<void(net::FakeHttpClient&)> script;
    std::string warning;  // empty: the "nothing found" line
  } cases[] = {
      {[](net::FakeHttpClient& h) { h.then_transport_error("timed out"); }, "live image search failed: timed out"},
      {[](net::FakeHttpClient& h) { h.then(429, "slow down"); },
       "live image search failed: wikimedia status 429 Too Many Requests"},
      {[](net::FakeHttpClient& h) { h.then(200, "not json"); }, "live image search failed: "},
      {[](net::FakeHttpClient& h) { h.then(200, R"({"batchcomplete":""})"); },
       "live image search failed: no image pages returned"},
      {[](net::FakeHttpClient& h) { h.then(200, R"({"query":{"pages":[]}})"); },
       "live image search failed: no image pages returned"},
      {[](net::FakeHttpClient& h) { h.then(200, R"({"query":{"pages":{}}})"); }, ""},
  };
  // Each case gets a fresh fake, so queued replies and recorded requests do not carry over between
  // cases.
  for (const auto& c : cases) {
    net::FakeHttpClient http;
    c.script(http);
    const auto outcome = abilities::live_image_search({http, kBase, "h"}, "q");
    const auto en = abilities::image_search_reply(outcome, "q", "en");
    const auto id = abilities::image_search_reply(outcome, "q", "id");
    EXPECT_EQ(en.emotion, "confused");
    // Only an empty pages object counts as a successful empty search; a missing query or a pages
    // array is a failure with a warning.
    if (c.warning.empty()) {
      EXPECT_EQ(en.text, "I could not find matching images right now. Try a more specific keyword.");
      EXPECT_EQ(id.text, "Aku belum nemu gambar yang cocok sekarang. Coba kata kunci yang lebih spesifik.");
      EXPECT_FALSE(en.warning);
    } else {
      EXPECT_EQ(en.text,
                "Image search is temporarily unavailable. Please check your internet connection and try again.");
      EXPECT_EQ(id.text, "Pencarian gambar sedang bermasalah sementara. Cek internet kamu lalu coba lagi.");
      ASSERT_TRUE(en.warning);
      // A prefix match is used because the non-JSON case appends the parser's message after
      // "failed: ".
      EXPECT_TRUE(en.warning->starts_with(c.warning)) << *en.warning;
    }
  }
}

// The trimmed url is preferred, and a blank url falls back to b64_json wrapped as a PNG data URL.
// Only the first data element decides: in the third case the second element's url is ignored. A
// non-string url, empty data or missing data all fail.
TEST(ImageGeneration, RequestAndAddresses) {
  struct Case {
    std::string reply;
    std::string url;  // empty: the no-URL failure
  } cases[] = {
      {R"({"data":[{"url":" https://img/gen.png ","b64_json":"AAAA"}]})", "https://img/gen.png"},
      {R"({"data":[{"url":"  ","b64_json":" iVBORw0KGgo= "}]})", "data:image/png;base64,iVBORw0KGgo="},
      {R"({"data":[{"b64_json":"QUJD"},{"url":"https://second"}]})", "data:image/png;base64,QUJD"},
      {R"({"data":[]})", ""},
      {R"({"data":[{"url":5}]})", ""},
      {R"({"created":1})", ""},
  };
  for (const auto& c : cases) {
    net::FakeHttpClient http;
    http.then(200, c.reply);
    const auto outcome =
        abilities::generate_image_url({http, kBase, std::string("sk-test-key"), "gpt-image-1"}, "  kucing astronot ");
    if (c.url.empty()) {
      ASSERT_FALSE(outcome) << c.reply;
      EXPECT_EQ(outcome.error().text, "image generation succeeded but no image URL returned");
    } else {
      ASSERT_TRUE(outcome) << c.reply;
      EXPECT_EQ(*outcome, c.url);
    }
    const auto request = http.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "http://127.0.0.1:9/v1/images/generations");
    EXPECT_EQ(http.json_body(0), R"({"model":"gpt-image-1","prompt":"kucing astronot","size":"1024x1024"})");
    bool bearer = false;
    // The header must also be flagged sensitive; a matching name and value alone do not pass.
    for (const auto& h : request.headers)
      bearer |= h.name == "Authorization" && h.value == "Bearer sk-test-key" && h.sensitive;
    EXPECT_TRUE(bearer);
  }
}

TEST(ImageGeneration, Failures) {
  net::FakeHttpClient http;
  const auto no_key = abilities::generate_image_url({http, kBase, std::nullopt, "m"}, "kucing");
  ASSERT_FALSE(no_key);
  EXPECT_EQ(no_key.error().text, "OPENAI_API_KEY is not set");
  const auto blank = abilities::generate_image_url({http, kBase, std::string("k-123456"), "m"}, "  ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().text, "image prompt cannot be empty");
  // A missing key and a blank prompt both fail before any request is sent.
  EXPECT_EQ(http.request_count(), 0u);

  http.then(403, R"({"error":"no access"})");
  const auto refused = abilities::generate_image_url({http, kBase, std::string("k-123456"), "m"}, "kucing");
  ASSERT_FALSE(refused);
  // A non-success status gives the code with its reason phrase, then the raw body.
  EXPECT_EQ(refused.error().text, R"(status=403 Forbidden body={"error":"no access"})");

  // The reply takes the failed outcome itself: the user sees generic text, and the reason goes
  // into a warning prefixed "image generation failed: ".
  const auto en = abilities::image_generation_reply(no_key, "kucing", "en");
  EXPECT_EQ(en.text,
            "Image generation failed right now. Check your OPENAI_API_KEY, model access, and internet connection.");
  EXPECT_EQ(en.emotion, "confused");
  EXPECT_EQ(en.warning, "image generation failed: OPENAI_API_KEY is not set");
  EXPECT_EQ(abilities::image_generation_reply(refused, "kucing", "id").text,
            "Generate gambar gagal sekarang. Cek OPENAI_API_KEY, akses model, dan koneksi internet kamu.");
}

TEST(ImageGeneration, Reply) {
  // On success the emotion is "excited" and there is no warning. The address, data URLs included,
  // is printed verbatim.
  const auto en = abilities::image_generation_reply(std::string("data:image/png;base64,QUJD"), "kucing", "en");
  EXPECT_EQ(en.text,
            "Done, I generated this image for \"kucing\":\ndata:image/png;base64,QUJD\n\n"
            "You can click the link. If you want, I can regenerate with another style.");
  EXPECT_EQ(en.emotion, "excited");
  EXPECT_FALSE(en.warning);
  EXPECT_EQ(abilities::image_generation_reply(std::string("https://img"), "kucing", "id").text,
            "Siap, aku sudah bikin gambar untuk \"kucing\":\nhttps://img\n\n"
            "Linknya bisa langsung kamu klik. Kalau mau, aku bisa regenerate dengan style lain.");
}

}  // namespace
