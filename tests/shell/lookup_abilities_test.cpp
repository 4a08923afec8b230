/*
 * Chat lookups for image generation, image search, web search and ebook references run through the
 * dispatcher against a fake HTTP client. The fixture installs the fake as the outside services,
 * points every service host at one loopback address, and then starts the command state with an
 * OpenAI key. Each test queues the fake's answers before sending a chat message, then reads the
 * reply JSON and the requests the fake recorded.
 */
#include "shell/lookup_abilities.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/log.hpp"
#include "db/schema.hpp"
#include "fakes.hpp"
#include "net/fake_http_client.hpp"
#include "shell/dispatcher.hpp"
#include "shell/outside_services.hpp"
#include "support/command_state.hpp"
#include "support/fake_clock.hpp"

namespace {

using nlohmann::json;

struct LookupChat : shell_testing::CommandFixture {
  std::shared_ptr<net::FakeHttpClient> http = std::make_shared<net::FakeHttpClient>();
  std::unique_ptr<shell::ScopedOutsideServices> outside;

  void SetUp() override {
    net::ServiceHosts hosts;
    // Each host is rewritten through a pointer to the same address; the image search test checks
    // that its request URL begins with it.
    for (std::string* host : {&hosts.openai, &hosts.duckduckgo, &hosts.commons, &hosts.openlibrary, &hosts.archive}) {
      *host = "http://127.0.0.1:9";
    }
    // Held in a member so the services stay installed until the fixture is destroyed; it is set up
    // before start() runs.
    outside = std::make_unique<shell::ScopedOutsideServices>(shell::OutsideServices{http, hosts, "https://maker"});
    ai::AiConfig config;
    config.openai_api_key = "sk-openai-123456";
    start(config);
  }

  json chat(const std::string& message, const std::string& language) {
    return shell_testing::send_chat(*dispatcher, message, language);
  }
};

TEST_F(LookupChat, EveryLookupFailureGivesTheFriendlyLineAndCredits) {
  // Three kinds of failure, one queued on the fake before each message: a transport error, a
  // non-200 status, and a 200 body that is not JSON.
  const std::function<void(net::FakeHttpClient&)> failures[] = {
      [](net::FakeHttpClient& h) { h.then_transport_error("connection refused"); },
      [](net::FakeHttpClient& h) { h.then(503, "down"); },
      [](net::FakeHttpClient& h) { h.then(200, "<html>not json</html>"); },
  };
  struct Lookup {
    std::string message, line;
  } lookups[] = {
      {"buat gambar kucing astronot",
       "Image generation failed right now. Check your OPENAI_API_KEY, model access, and "
       "internet connection."},
      {"cari gambar kucing",
       "Image search is temporarily unavailable. Please check your internet connection and try "
       "again."},
      {"/web berita hari ini",
       "Web search is temporarily unavailable. Please check your internet connection and retry."},
      {"cari ebook tentang sejarah",
       "I could not fetch ebook references right now. Please check internet and try "
       "again in a moment."},
  };
  // A failed lookup still counts as a conversation: over the 4 × 3 = 12 attempts the count rises
  // by one per reply, which the pre-increment checks.
  uint32_t count = 0;
  for (const auto& l : lookups) {
    for (const auto& fail : failures) {
      fail(*http);
      // Captures the log for this one chat, so exactly one warning per failure can be asserted.
      base::LogCapture log;
      const json reply = chat(l.message, "en");
      EXPECT_EQ(reply["reply"]["content"], l.line) << l.message;
      EXPECT_EQ(reply["reply"]["emotion"], "confused");
      EXPECT_EQ(reply["remembered"], false);
      EXPECT_EQ(reply["profile"]["conversation_count"], ++count) << l.message;
      ASSERT_EQ(log.warnings().size(), 1u) << l.message;
    }
  }
}

TEST_F(LookupChat, ImageSearchAnswersWithTheFoundImages) {
  // One page is queued; in the reply its title loses the leading "File:" and its underscores
  // become spaces ("Kucing oren.jpg"), followed by its url and description url.
  http->then(200, R"({"query":{"pages":{"1":{"title":"File:Kucing_oren.jpg","imageinfo":[{"mime":"image/jpeg",)"
                  R"("url":"https://img/kucing.jpg","descriptionurl":"https://desc/kucing"}]}}}})");
  // The trigger is matched in any letter case, and only the text after it ("Kucing") becomes the
  // query.
  const json reply = chat("Tolong CARI GAMBAR Kucing", "id");
  EXPECT_EQ(
      reply["reply"]["content"],
      "Siap, ini hasil gambar real-time untuk \"Kucing\":\n1. Kucing oren.jpg: https://img/kucing.jpg\n   source: "
      "https://desc/kucing\n\nBuka link mana saja, nanti aku bisa refine stylenya (imut, realistis, neon, "
      "minimal).");
  EXPECT_EQ(reply["reply"]["emotion"], "excited");
  EXPECT_EQ(reply["profile"]["conversation_count"], 1);
  EXPECT_TRUE(http->requests().at(0).url.starts_with("http://127.0.0.1:9/w/api.php?action=query"));
}

}  // namespace
