// The real libcurl path against loopback servers.
#include "net/curl_http_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "fakes/loopback_server.hpp"
#include "net/http_client.hpp"

namespace {

using fakes::Reply;
using fakes::SeenRequest;

TEST(CurlHttpClient, SendsHeadersAndJsonBodyBytes) {
  fakes::LoopbackServer server([](const SeenRequest&) {
    Reply reply;
    reply.status = 201;
    reply.body = R"({"ok":true})";
    reply.headers.emplace("X-Reply", "yes");
    return reply;
  });
  net::CurlHttpClient client;
  const std::string json = "{\"input\":\"caf\xC3\xA9\",\"n\":1}";
  auto response = client.send(
      net::post_json(server.base_url() + "/v1/responses", json, {net::bearer("sk-test"), {"X-Extra", "1"}}));
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->body, R"({"ok":true})");
  EXPECT_EQ(response->header("x-reply"), "yes");

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].path, "/v1/responses");
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer sk-test");
  EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].header("X-Extra"), "1");
  EXPECT_EQ(seen[0].header("Expect"), "");
  EXPECT_EQ(seen[0].body, json);
}

TEST(CurlHttpClient, GetWithQueryAndFormAndMultipartBodies) {
  fakes::LoopbackServer server([](const SeenRequest& r) { return Reply{200, r.method + " " + r.path, "text/plain"}; });
  net::CurlHttpClient client;

  auto got = client.send(net::Request{"GET", net::with_query(server.base_url() + "/", {{"q", "a b&c"}})});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->body, "GET /");

  net::Request form;
  form.method = "POST";
  form.url = server.base_url() + "/form";
  form.body = net::FormBody{{{"a", "1 2"}, {"b", "x&y"}}};
  ASSERT_TRUE(client.send(form));

  net::Request multipart;
  multipart.method = "POST";
  multipart.url = server.base_url() + "/upload";
  multipart.body = net::MultipartBody{
      {{"model", "whisper-1", "", ""}, {"file", std::string("\x00\x01\xFFwebm", 7), "voice.webm", "audio/webm"}}};
  ASSERT_TRUE(client.send(multipart));

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].query, "q=a+b%26c");
  EXPECT_EQ(seen[1].header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[1].body, "a=1+2&b=x%26y");
  EXPECT_TRUE(seen[2].header("Content-Type").starts_with("multipart/form-data; boundary="));
  ASSERT_EQ(seen[2].parts.size(), 2u);
  EXPECT_EQ(seen[2].parts[1].name, "model");
  EXPECT_EQ(seen[2].parts[1].data, "whisper-1");
  EXPECT_EQ(seen[2].parts[1].file_name, "");
  EXPECT_EQ(seen[2].parts[0].name, "file");
  EXPECT_EQ(seen[2].parts[0].file_name, "voice.webm");
  EXPECT_EQ(seen[2].parts[0].content_type, "audio/webm");
  EXPECT_EQ(seen[2].parts[0].data, std::string("\x00\x01\xFFwebm", 7));
}

TEST(CurlHttpClient, ErrorStatusIsAResponseAndBodyKeepsRawBytes) {
  fakes::LoopbackServer server(
      [](const SeenRequest&) { return Reply{429, std::string("slow \xFF down", 11), "text/plain"}; });
  net::CurlHttpClient client;
  auto response = client.send(net::Request{"GET", server.base_url() + "/x"});
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 429);
  EXPECT_FALSE(response->ok());
  EXPECT_EQ(response->raw_body, std::string("slow \xFF down", 11));
  EXPECT_EQ(response->body, "slow \xEF\xBF\xBD down");
}

TEST(CurlHttpClient, KeyedRequestsNeverFollowRedirects) {
  fakes::LoopbackServer server([](const SeenRequest& r) {
    if (r.path == "/moved") {
      Reply reply{302, "", "text/plain"};
      reply.headers.emplace("Location", "/target");
      return reply;
    }
    return Reply{200, "arrived", "text/plain"};
  });
  net::CurlHttpClient client;

  net::Request keyed{"GET", server.base_url() + "/moved", {net::bearer("sk-test")}};
  keyed.follow_redirects = true;
  auto stayed = client.send(keyed);
  ASSERT_TRUE(stayed);
  EXPECT_EQ(stayed->status, 302);

  net::Request plain{"GET", server.base_url() + "/moved"};
  plain.follow_redirects = true;
  auto followed = client.send(plain);
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->status, 200);
  EXPECT_EQ(followed->body, "arrived");

  plain.follow_redirects = false;
  auto not_asked = client.send(plain);
  ASSERT_TRUE(not_asked);
  EXPECT_EQ(not_asked->status, 302);
}

TEST(CurlHttpClient, StalledServerEndsAsTransportErrorWithinTheLimit) {
  fakes::StalledServer server;
  net::Limits limits;
  limits.connect = std::chrono::milliseconds(2000);
  limits.low_speed_time = std::chrono::seconds(1);
  net::CurlHttpClient client(limits);
  auto response = client.send(net::post_json(server.base_url() + "/v1/responses", "{}", {net::bearer("sk-stall")}));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, base::ErrorKind::transport);
  EXPECT_FALSE(response.error().text.empty());
  EXPECT_EQ(response.error().text.find("sk-stall"), std::string::npos);
}

// What a peer sends is bounded: a body over the bound ends the request as a
// transport error, whether its length was declared or it simply kept coming
// (chunked, or compressed to look small); at the bound it is taken whole.
TEST(CurlHttpClient, BodiesOverTheBoundAreTransportErrors) {
  constexpr std::uint64_t kBound = 64 * 1024;
  const std::string at_bound(kBound, 'y');
  const std::string over(kBound + 1, 'y');
  struct Case {
    const char* name;
    Reply reply;
    std::uint64_t request_bound;  // 0: the client's
    bool taken;
  };
  const Case cases[] = {
      {"declared length, at the bound", Reply{200, at_bound}, 0, true},
      {"declared length, one over", Reply{200, over}, 0, false},
      {"chunked, one over", Reply{200, over, "application/json", {}, true}, 0, false},
      {"chunked, at the bound", Reply{200, at_bound, "application/json", {}, true}, 0, true},
      {"the request's own larger bound", Reply{200, over}, 2 * kBound, true},
      {"an error status is bounded too", Reply{500, over}, 0, false},
  };
  for (const auto& c : cases) {
    fakes::LoopbackServer server([&](const SeenRequest&) { return c.reply; });
    net::Limits limits;
    limits.max_body_bytes = kBound;
    net::CurlHttpClient client(limits);
    net::Request request = net::post_json(server.base_url() + "/v1/responses", "{}", {net::bearer("sk-big")});
    request.max_body_bytes = c.request_bound;
    auto response = client.send(request);
    if (c.taken) {
      ASSERT_TRUE(response) << c.name << ": " << response.error();
      EXPECT_EQ(response->body.size(), c.reply.body.size()) << c.name;
    } else {
      ASSERT_FALSE(response) << c.name;
      EXPECT_EQ(response.error().kind, base::ErrorKind::transport) << c.name;
      EXPECT_NE(response.error().text.find("the response body is larger than 64 KiB"), std::string::npos)
          << c.name << ": " << response.error();
    }
  }
  // The default bound is 8 MiB, audio's 16 MiB.
  EXPECT_EQ(net::Limits{}.max_body_bytes, 8u << 20);
  EXPECT_EQ(net::kMaxAudioBodyBytes, 16u << 20);
}

// A peer that drips one byte at a time (well above the low-speed floor) is cut
// off at the deadline: the request's own, or the client's total limit; a
// deadline already past sends nothing.
TEST(CurlHttpClient, DripsEndAtTheDeadline) {
  fakes::LoopbackServer server([](const SeenRequest&) {
    Reply reply{200, std::string(100000, 'y')};
    reply.drip_ms = 20;
    return reply;
  });
  using clock = std::chrono::steady_clock;
  net::Limits limits;
  limits.total = std::chrono::milliseconds(700);
  net::CurlHttpClient client(limits);

  struct Case {
    const char* name;
    std::optional<clock::duration> deadline;
    clock::duration expected;
  };
  const Case cases[] = {
      {"the client's total limit", std::nullopt, std::chrono::milliseconds(700)},
      {"the request's deadline", std::chrono::milliseconds(300), std::chrono::milliseconds(300)},
  };
  for (const auto& c : cases) {
    net::Request request{"GET", server.base_url() + "/drip"};
    if (c.deadline) request.deadline = clock::now() + *c.deadline;
    const auto started = clock::now();
    auto response = client.send(request);
    const auto took = clock::now() - started;
    ASSERT_FALSE(response) << c.name;
    EXPECT_EQ(response.error().kind, base::ErrorKind::transport) << c.name;
    EXPECT_GE(took, c.expected - std::chrono::milliseconds(50)) << c.name;
    EXPECT_LT(took, c.expected + std::chrono::milliseconds(1500)) << c.name;
  }

  const std::size_t seen = server.requests().size();
  net::Request late{"GET", server.base_url() + "/drip"};
  late.deadline = clock::now() - std::chrono::milliseconds(1);
  auto response = client.send(late);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind, base::ErrorKind::transport);
  EXPECT_NE(response.error().text.find("timed out"), std::string::npos) << response.error();
  EXPECT_EQ(server.requests().size(), seen);
}

TEST(CurlHttpClient, RefusedConnectionAndOtherSchemesAreTransportErrors) {
  net::CurlHttpClient client;
  const std::string urls[] = {
      "http://127.0.0.1:" + std::to_string(fakes::closed_port()) + "/",
      "file:///etc/passwd",
      "not a url",
  };
  for (const std::string& url : urls) {
    auto response = client.send(net::Request{"GET", url, {net::bearer("sk-refused")}});
    ASSERT_FALSE(response) << url;
    EXPECT_EQ(response.error().kind, base::ErrorKind::transport) << url;
    EXPECT_EQ(response.error().text.find("sk-refused"), std::string::npos);
  }
}

}  // namespace
