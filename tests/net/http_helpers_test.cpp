#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "net/fake_http_client.hpp"
#include "net/http_client.hpp"
#include "net/json_body.hpp"

namespace {

TEST(StatusText, CodeAndStandardPhrase) {
  const std::pair<long, const char*> cases[] = {
      {200, "200 OK"},
      {400, "400 Bad Request"},
      {401, "401 Unauthorized"},
      {403, "403 Forbidden"},
      {413, "413 Payload Too Large"},
      {429, "429 Too Many Requests"},
      {500, "500 Internal Server Error"},
      {503, "503 Service Unavailable"},
      {599, "<unknown status code>"},
      {0, "<unknown status code>"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(net::status_text(code), text) << code;
}

TEST(FormEncode, AsAnHtmlFormEncodes) {
  EXPECT_EQ(net::form_encode("abc XYZ 019"), "abc+XYZ+019");
  EXPECT_EQ(net::form_encode("*-._~"), "*-._%7E");
  EXPECT_EQ(net::form_encode("a&b=c/d?e+f"), "a%26b%3Dc%2Fd%3Fe%2Bf");
  EXPECT_EQ(net::form_encode("ñ"), "%C3%B1");
  EXPECT_EQ(net::with_query("https://h/x", {{"q", "cat pics"}, {"format", "json"}}),
            "https://h/x?q=cat+pics&format=json");
  EXPECT_EQ(net::with_query("https://h/x", {}), "https://h/x");
}

TEST(RedactSecrets, HidesSensitiveValuesAndTheBareToken) {
  net::Request request;
  request.headers = {net::bearer("sk-secret-123"), {"X-Goog-Api-Key", "g-key", true}, {"Accept", "text/plain"}};
  EXPECT_TRUE(request.headers[0].sensitive);
  EXPECT_EQ(request.headers[0].value, "Bearer sk-secret-123");
  EXPECT_EQ(net::redact_secrets("got Bearer sk-secret-123 and sk-secret-123, g-key; text/plain", request),
            "got [redacted] and [redacted], [redacted]; text/plain");
  EXPECT_EQ(net::redact_secrets("nothing here", request), "nothing here");
}

TEST(ResponseHeader, NameCaseIgnored) {
  const auto response = net::FakeHttpClient::answer(200, "", {{"Content-Type", "audio/mpeg"}});
  EXPECT_EQ(response.header("content-type"), "audio/mpeg");
  EXPECT_FALSE(response.header("x-none"));
  EXPECT_TRUE(response.ok());
  EXPECT_FALSE(net::FakeHttpClient::answer(300, "").ok());
  EXPECT_FALSE(net::FakeHttpClient::answer(199, "").ok());
}

TEST(JsonBody, ParseAndSortedDump) {
  auto parsed = net::parse_json_body(net::FakeHttpClient::answer(200, R"({"b":1,"a":[true]})"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(net::dump_sorted(*parsed), R"({"a":[true],"b":1})");

  auto bad = net::parse_json_body(net::FakeHttpClient::answer(200, "<html>"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, base::ErrorKind::decode);

  nlohmann::json body = {{"temperature", 0.9}, {"model", "m"}, {"input", "caf\xC3\xA9 \xFF"}};
  EXPECT_EQ(net::dump_sorted(body), "{\"input\":\"caf\xC3\xA9 \xEF\xBF\xBD\",\"model\":\"m\",\"temperature\":0.9}");
}

TEST(FakeHttpClient, RecordsAndPlaysTheScriptInOrder) {
  net::FakeHttpClient fake;
  fake.then(429, "slow down").then_transport_error("connection refused");
  auto first = fake.send(net::post_json("https://h/a", "{}"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 429);
  EXPECT_EQ(first->body, "slow down");
  auto second = fake.send(net::Request{"GET", "https://h/b"});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, base::ErrorKind::transport);
  EXPECT_EQ(second.error().text, "connection refused");
  auto third = fake.send(net::Request{"GET", "https://h/c"});
  ASSERT_FALSE(third);  // nothing scripted
  fake.set_handler([](const net::Request& r) { return net::FakeHttpClient::answer(200, r.url); });
  auto fourth = fake.send(net::Request{"GET", "https://h/d"});
  ASSERT_TRUE(fourth);
  EXPECT_EQ(fourth->body, "https://h/d");

  ASSERT_EQ(fake.request_count(), 4u);
  EXPECT_EQ(fake.requests()[0].method, "POST");
  EXPECT_EQ(fake.json_body(0), "{}");
  EXPECT_EQ(fake.json_body(1), "");
}

}  // namespace
