/*
 * Checks the client that asks an OpenAI model for a reply. User text and attachments become parts,
 * which are rendered either as one Responses API input string with a web search tool or as chat
 * completions messages. Separate extractors pull the reply text out of each response shape.
 * request_model_reply tries the Responses API first and falls back to chat completions only when
 * enough of the one shared deadline is left. It logs a single warning and keeps the key out of
 * every error and log record. A scripted fake HTTP client answers in order and records what was
 * sent.
 */
#include "ai/openai_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "net/fake_http_client.hpp"

namespace {

using models::ChatMessage;
using nlohmann::json;

// Every endpoint URL is this base with a path appended.
constexpr const char* kBase = "https://api.test";
// Sent as a bearer token. The last test checks it never appears in an error text or log record.
constexpr const char* kKey = "sk-test-secret-key";

// Only role and text vary; the other fields are fixed.
ChatMessage msg(std::string role, std::string text) {
  return ChatMessage{1, std::move(role), std::move(text), "idle", ""};
}

// The preview data URL is what becomes the image part of a request.
models::ChatAttachmentInput image_attachment() {
  models::ChatAttachmentInput a;
  a.id = "1";
  a.kind = "image";
  a.name = "cat.png";
  a.mime_type = "image/png";
  a.size_bytes = 10;
  a.preview_image_data_url = "data:image/png;base64,iVBORw0KGgo=";
  return a;
}

// The smallest success bodies that each API's extractor accepts.
std::string responses_ok(std::string text) {
  return json{{"output_text", text}}.dump();
}
std::string chat_ok(std::string text) {
  return json{{"choices", {{{"message", {{"content", text}}}}}}}.dump();
}

TEST(OpenAiRequests, ResponsesBodyWithNoHistory) {
  net::FakeHttpClient fake;
  fake.then(200, responses_ok("{\"reply\":\"hi\"}"));
  // Surrounding spaces are trimmed, so the input carries "hello there".
  const std::vector<ai::UserPart> parts = ai::build_user_parts("  hello there ", {}, "en");
  auto reply = ai::call_openai_responses_with_web_search(fake, kBase, kKey, "gpt-test", "PROMPT", {}, parts);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, "{\"reply\":\"hi\"}");

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].url, "https://api.test/v1/responses");
  // Exactly two headers are sent: Authorization, flagged sensitive, and User-Agent, which is not.
  ASSERT_EQ(requests[0].headers.size(), 2u);
  EXPECT_EQ(requests[0].headers[0].name, "Authorization");
  EXPECT_EQ(requests[0].headers[0].value, std::string("Bearer ") + kKey);
  EXPECT_TRUE(requests[0].headers[0].sensitive);
  EXPECT_EQ(requests[0].headers[1].name, "User-Agent");
  EXPECT_FALSE(requests[0].headers[1].sensitive);
  EXPECT_FALSE(requests[0].follow_redirects);
  // Keys are written in ascending order, so the body compares as one exact string. The
  // instructions carry the system prompt, and the tool asks for medium search context.
  EXPECT_EQ(fake.json_body(0),
            "{\"input\":\"Conversation history:\\n(no prior chat)\\n\\nLatest user input:\\nhello there\","
            "\"instructions\":\"PROMPT\",\"model\":\"gpt-test\",\"temperature\":0.9,"
            "\"tools\":[{\"search_context_size\":\"medium\",\"type\":\"web_search_preview\"}]}");
}

TEST(OpenAiRequests, ChatCompletionsBodyKeysAscending) {
  const auto parts = ai::build_user_parts("hi", {image_attachment()}, "en");
  // History content is copied untrimmed (" yo "). A user turn with attachments becomes an array of
  // a text part and an image_url part, and chat completions asks for a JSON object reply.
  const auto body = ai::chat_completions_request_body("m", ai::chat_messages("SYS", {msg("assistant", " yo ")}, parts));
  EXPECT_EQ(body,
            "{\"messages\":[{\"content\":\"SYS\",\"role\":\"system\"},{\"content\":\" yo \",\"role\":\"assistant\"},"
            "{\"content\":[{\"text\":\"hi\\n\\nPlease use these attachments as context:\\n- image: cat.png "
            "(image/png)\",\"type\":\"text\"},{\"image_url\":{\"url\":\"data:image/png;base64,iVBORw0KGgo=\"},"
            "\"type\":\"image_url\"}],\"role\":\"user\"}],\"model\":\"m\",\"response_format\":{\"type\":"
            "\"json_object\"},\"temperature\":0.9}");
}

TEST(OpenAiRequests, HistoryWindowAndLabels) {
  std::vector<ChatMessage> history;
  // Forty alternating messages, m0 to m39, of which only the last 16 reach either request shape.
  for (int i = 0; i < 40; ++i) history.push_back(msg(i % 2 ? "assistant" : "user", "m" + std::to_string(i)));
  history[30].role = "system";  // an unexpected role is labelled User but copied as stored
  const auto parts = ai::build_user_parts("next", {}, "en");
  const std::string input = ai::responses_input(history, parts);
  // m23 falls outside the window. The text form labels user turns User and assistant turns with
  // the companion's name.
  EXPECT_EQ(input.find("m23"), std::string::npos);
  EXPECT_NE(input.find("Conversation history:\nUser: m24\nTavizo: m25\n"), std::string::npos) << input;
  EXPECT_NE(input.find("\nUser: m30\nTavizo: m31\n"), std::string::npos);
  EXPECT_TRUE(input.ends_with("Tavizo: m39\n\nLatest user input:\nnext"));

  const json messages = ai::chat_messages("SYS", history, parts);
  // history[30] lands at messages[7] because m24 sits at index 1 and 30 - 24 + 1 = 7. It keeps its
  // stored system role.
  ASSERT_EQ(messages.size(), 18u);  // system + 16 + user
  EXPECT_EQ(messages[1]["content"], "m24");
  EXPECT_EQ(messages[1]["role"], "user");
  EXPECT_EQ(messages[7]["role"], "system");
  EXPECT_EQ(messages[16]["content"], "m39");
}

TEST(OpenAiRequests, ImageOnlyMessageAndExcerptParts) {
  auto image = image_attachment();
  models::ChatAttachmentInput file;
  file.id = "2";
  file.kind = "file";
  file.name = "long.txt";
  file.mime_type = "text/plain";
  file.size_bytes = 5000;
  // 2999 ASCII bytes, then one two-byte UTF-8 sequence, then 2000 more bytes.
  file.text_excerpt = std::string(2999, 'x') + "\xC3\xB1" + std::string(2000, 'y');
  // Whitespace-only text counts as empty, so the text part asks for the attachments to be analysed
  // instead.
  const auto parts = ai::build_user_parts("   ", {image, file}, "en");
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].kind, ai::UserPart::Kind::text);
  EXPECT_EQ(parts[0].value,
            "Please analyze the attachments I uploaded.\nAttachment list:\n- image: cat.png (image/png)\n"
            "- file: long.txt (text/plain)");
  EXPECT_EQ(parts[1], (ai::UserPart{ai::UserPart::Kind::image, "data:image/png;base64,iVBORw0KGgo="}));
  // The excerpt keeps the 2999 x's and the whole two-byte sequence but none of the y's, so the cut
  // does not split that sequence.
  EXPECT_EQ(parts[2].value, "Attachment excerpt from 'long.txt':\n" + std::string(2999, 'x') + "\xC3\xB1");

  // In the single input string, an image part becomes an "[image]" line with its URL.
  const std::string input = ai::responses_input({}, {parts[0], parts[1]});
  EXPECT_TRUE(input.ends_with("\n[image] data:image/png;base64,iVBORw0KGgo=")) << input;

  // Indonesian wording also changes the kind label for images.
  EXPECT_EQ(ai::build_user_parts("", {image}, "id")[0].value,
            "Tolong analisa lampiran yang aku kirim.\nDaftar lampiran:\n- gambar: cat.png (image/png)");
  EXPECT_EQ(ai::build_user_parts(" hi ", {image}, "id")[0].value,
            "hi\n\nTolong gunakan lampiran ini sebagai konteks:\n- gambar: cat.png (image/png)");
  // No text and no attachments still yield a placeholder line rather than an empty input.
  EXPECT_EQ(ai::responses_input({}, ai::build_user_parts("", {}, "en")),
            "Conversation history:\n(no prior chat)\n\nLatest user input:\n(empty user input)");
}

TEST(OpenAiExtraction, ResponsesOutputText) {
  struct Case {
    const char* reply;
    std::optional<std::string> want;
  };
  // A non-blank top-level output_text wins, trimmed. Otherwise the texts under output[].content[]
  // are trimmed and joined with newlines. A string text field is used even when empty, so its
  // output_text is ignored; output_text is read only when text is missing or not a string. Items
  // with non-array content are skipped, and anything that leaves no non-blank text gives no value.
  const Case cases[] = {
      {R"({"output_text":"  hello  "})", "hello"},
      {R"({"output_text":"   ","output":[{"content":[{"text":"Hi"},{"text":" there "}]}]})", "Hi\nthere"},
      {R"({"output":[{"content":[{"text":"","output_text":"no"},{"output_text":" yes "}]},{"content":"x"},
          {"content":[{"type":"x","text":"b"}]}]})",
       "yes\nb"},
      {R"({"output":[{"content":[{"text":7,"output_text":"seven"}]}]})", "seven"},
      {R"({"output_text":5,"output":[]})", std::nullopt},
      {R"({"output":[{"content":[{"text":"  "}]}]})", std::nullopt},
      {R"({"output":"text"})", std::nullopt},
      {R"([1,2])", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ai::extract_response_output_text(json::parse(c.reply)), c.want) << c.reply;
}

TEST(OpenAiExtraction, ChatMessageContent) {
  struct Case {
    const char* reply;
    std::optional<std::string> want;
  };
  // A string content is returned exactly, spaces and emptiness included. An array content keeps
  // its trimmed non-empty text pieces, joined by a blank line. An array with no text, a null or
  // missing content, and empty or non-array choices all give no value.
  const Case cases[] = {
      {R"({"choices":[{"message":{"content":"  as is  "}}]})", "  as is  "},
      {R"({"choices":[{"message":{"content":""}}]})", ""},
      {R"({"choices":[{"message":{"content":[{"type":"text","text":" a "},{"text":""},{"image":1},{"text":"b"}]}}]})",
       "a\n\nb"},
      {R"({"choices":[{"message":{"content":[{"image":1}]}}]})", std::nullopt},
      {R"({"choices":[{"message":{"content":null}}]})", std::nullopt},
      {R"({"choices":[{"message":{}}]})", std::nullopt},
      {R"({"choices":[]})", std::nullopt},
      {R"({"choices":{}})", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ai::extract_message_content(json::parse(c.reply)), c.want) << c.reply;
}

// Each test starts with one history message and a plain "hello" user part. run() uses default
// request terms.
struct FallbackFixture : ::testing::Test {
  net::FakeHttpClient fake;
  base::LogCapture log;
  std::vector<ChatMessage> history = {msg("user", "hello")};
  std::vector<ai::UserPart> parts = ai::build_user_parts("hello", {}, "en");

  base::Result<std::string> run() { return ai::request_model_reply(fake, kBase, kKey, "m", "SYS", history, parts); }
};

// Both requests of one call name us and carry the call's one deadline, so
// the fallback only has what is left of it.
TEST_F(FallbackFixture, BothRequestsShareTheCallsDeadlineAndNameUs) {
  // A failing Responses call followed by a successful chat completions call, so both requests are
  // recorded.
  fake.then(500, "{}").then(200, chat_ok("C"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto reply = ai::request_model_reply(fake, kBase, kKey, "m", "SYS", history, parts,
                                       ai::RequestTerms{deadline, "Tavizo/1.0 (+https://home.test)"});
  ASSERT_TRUE(reply) << reply.error();
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    // Both requests carry the same deadline value, not a fresh one each.
    EXPECT_EQ(r.deadline, deadline);
    EXPECT_EQ(r.max_body_bytes, 0u);  // the client's bound
    std::optional<std::string> agent;
    for (const auto& h : r.headers)
      if (h.name == "User-Agent") agent = h.value;
    EXPECT_EQ(agent, "Tavizo/1.0 (+https://home.test)");
  }
  // Without terms of its own a call still names us.
  fake.then(200, responses_ok("R"));
  ASSERT_TRUE(run());
  // Without explicit terms the default agent string is sent, as the last header.
  EXPECT_EQ(fake.requests().back().headers.back().value, "Tavizo/1.0 (+https://tavizo.app)");
}

// A first request that fails late leaves the fallback too little of the
// shared deadline: it is not started, and the first error goes to the local
// engine at once instead of holding a worker until the deadline.
TEST_F(FallbackFixture, NoFallbackIsStartedWithTooLittleOfTheDeadlineLeft) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  struct Case {
    milliseconds first_takes;  // how long the failing Responses request ran
    bool falls_back;
  };
  // The deadline is 30 s after start, and the fallback needs at least 10 s left. A first failure
  // after 20 s leaves exactly 10 s and still falls back. A failure after 20.001 s leaves 9.999 s
  // and does not.
  const Case cases[] = {
      {milliseconds(0), true},
      {seconds(19), true},
      {seconds(20), true},  // exactly the minimum left
      {seconds(20) + milliseconds(1), false},
      {seconds(29), false},
      {seconds(30), false},  // the first request ran into the deadline itself
      {seconds(45), false},
  };
  ASSERT_EQ(ai::kFallbackMinimum, seconds(10));
  for (const Case& c : cases) {
    // Any fixed start point works, since the terms' clock and the deadline both count from it.
    const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    auto now = start;
    net::FakeHttpClient client;
    base::LogCapture capture;
    // Only the Responses call advances the fake time, so the remaining budget depends on
    // c.first_takes alone.
    client.set_handler([&](const net::Request& r) -> base::Result<net::Response> {
      if (r.url.ends_with("/v1/responses")) {
        now += c.first_takes;
        return base::fail(base::ErrorKind::transport, "Operation timed out");
      }
      return net::FakeHttpClient::answer(200, chat_ok("C"));
    });
    // The third term is the clock that request_model_reply reads to see what is left of the
    // deadline.
    const ai::RequestTerms terms{start + seconds(30), "Tavizo/1.0", [&] { return now; }};
    auto reply = ai::request_model_reply(client, kBase, kKey, "m", "SYS", history, parts, terms);
    const auto ms = c.first_takes.count();
    // Exactly one warning is logged either way; only its wording tells which path was taken.
    ASSERT_EQ(capture.warnings().size(), 1u) << ms;
    if (c.falls_back) {
      ASSERT_TRUE(reply) << ms << ": " << reply.error();
      EXPECT_EQ(*reply, "C");
      EXPECT_EQ(client.request_count(), 2u) << ms;
      EXPECT_TRUE(capture.warnings()[0].starts_with("responses API failed, retrying via chat.completions.")) << ms;
    } else {
      ASSERT_FALSE(reply) << ms;
      // When it is too late, the first error is returned unchanged, kind included.
      EXPECT_EQ(reply.error().text, "Operation timed out");
      EXPECT_EQ(reply.error().kind, base::ErrorKind::transport);
      EXPECT_EQ(client.request_count(), 1u) << ms;
      EXPECT_EQ(capture.warnings()[0],
                "responses API failed, too late to retry via chat.completions. reason=Operation timed out")
          << ms;
    }
  }
}

TEST_F(FallbackFixture, ResponsesSuccessSendsOneRequest) {
  fake.then(200, responses_ok("R"));
  auto reply = run();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, "R");
  EXPECT_EQ(fake.request_count(), 1u);
  // A first success logs nothing.
  EXPECT_TRUE(log.warnings().empty());
}

TEST_F(FallbackFixture, TooManyRequestsThenChatCompletions) {
  fake.then(429, R"({"error":"rate"})").then(200, chat_ok("C"));
  auto reply = run();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, "C");
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].url, "https://api.test/v1/chat/completions");
  EXPECT_EQ(requests[1].headers[0].value, std::string("Bearer ") + kKey);
  const json body = json::parse(fake.json_body(1));
  // The system message, the one history message and the new user turn.
  EXPECT_EQ(body["messages"].size(), 3u);
  // The warning reason gives the status code, its reason phrase and the body.
  EXPECT_EQ(log.warnings(),
            std::vector<std::string>{
                "responses API failed, retrying via chat.completions. reason=status=429 Too Many Requests "
                "body={\"error\":\"rate\"}"});
}

TEST_F(FallbackFixture, EveryKindOfFirstFailureFallsBack) {
  struct Case {
    std::function<void(net::FakeHttpClient&)> script;
    std::string reason_start;
  };
  // Transport errors, undecodable bodies, replies with no text and error statuses all fall back.
  // The reason text shows which one happened.
  const Case cases[] = {
      {[](net::FakeHttpClient& f) { f.then_transport_error("connection refused"); }, "connection refused"},
      {[](net::FakeHttpClient& f) { f.then(200, "<html>"); }, "error decoding response body"},
      {[](net::FakeHttpClient& f) { f.then(200, R"({"output":[]})"); }, "missing content from responses API"},
      {[](net::FakeHttpClient& f) { f.then(500, ""); }, "status=500 Internal Server Error body="},
  };
  for (const Case& c : cases) {
    net::FakeHttpClient client;
    base::LogCapture capture;
    c.script(client);
    client.then(200, chat_ok("ok"));
    auto reply = ai::request_model_reply(client, kBase, kKey, "m", "SYS", history, parts);
    ASSERT_TRUE(reply) << c.reason_start;
    EXPECT_EQ(*reply, "ok");
    ASSERT_EQ(capture.warnings().size(), 1u);
    EXPECT_TRUE(capture.warnings()[0].starts_with("responses API failed, retrying via chat.completions. reason=" +
                                                  c.reason_start))
        << capture.warnings()[0];
  }
}

TEST_F(FallbackFixture, BothFailingReturnsTheSecondError) {
  fake.then(503, "down").then(400, "bad");
  auto reply = run();
  ASSERT_FALSE(reply);
  // When both fail, the chat completions status error is the one returned.
  EXPECT_EQ(reply.error().text, "status=400 Bad Request body=bad");
  EXPECT_EQ(reply.error().kind, base::ErrorKind::status);

  net::FakeHttpClient other;
  other.then(503, "down").then(200, R"({"choices":[]})");
  auto missing = ai::request_model_reply(other, kBase, kKey, "m", "SYS", history, parts);
  ASSERT_FALSE(missing);
  // A chat completions reply with no choices counts as missing content.
  EXPECT_EQ(missing.error().text, "missing content from completion response");
}

TEST_F(FallbackFixture, TheKeyNeverReachesALogRecordOrAnErrorText) {
  // A peer that quotes the Authorization header back in its error bodies.
  fake.set_handler([](const net::Request& r) {
    return net::FakeHttpClient::answer(
        401, "Incorrect API key: " + r.headers[0].value + " / " + r.headers[0].value.substr(7));
  });
  auto reply = run();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().text.find(kKey), std::string::npos) << reply.error().text;
  EXPECT_NE(reply.error().text.find("401 Unauthorized"), std::string::npos);
  // Exactly one log record is written. Neither it nor the error text holds the key, though the
  // status text survives.
  ASSERT_EQ(log.records().size(), 1u);
  for (const auto& record : log.records()) EXPECT_EQ(record.text.find(kKey), std::string::npos) << record.text;
}

}  // namespace
