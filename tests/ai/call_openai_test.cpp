/*
 * Tests call_openai, which builds a prompt from a ModelTurn, posts it to the Responses endpoint,
 * falls back to Chat Completions when that request fails, and parses the model's JSON record into
 * an AiOutput. Turn keeps the inputs alive for the call and shares one fake client with the
 * settings, so the test can read every request sent. The settings carry the key, the model, the
 * base URL, a clock for the local-time line and an optional arrival time that sets the request
 * deadline. The last test checks that openai_model_step exists only when a key is configured.
 */
#include "ai/call_openai.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "net/fake_http_client.hpp"
#include "support/fake_clock.hpp"

namespace {

using nlohmann::json;

constexpr const char* kKey = "sk-call-openai-test";

// One turn with its owned inputs; the fake is shared with the settings' factory.
struct Turn {
  models::AppConfig config;
  models::VoxaProfile profile;
  std::string message = "hello there";
  std::vector<models::ChatAttachmentInput> attachments;
  std::vector<models::ChatMessage> history;
  std::vector<std::string> memories;
  // The fixed clock reads 09:05 UTC, which becomes the local-time line of the prompt.
  testing_support::FakeClock clock{testing_support::FakeClock::utc("2026-03-02T09:05:00")};
  // Shared ownership lets the settings hold the client while the test still inspects its recorded
  // requests.
  std::shared_ptr<net::FakeHttpClient> fake = std::make_shared<net::FakeHttpClient>();

  Turn() {
    config.language = "en";
    // The history already ends with the current message as a stored user row; call() rewrites its
    // content so tests that change message stay consistent.
    history.push_back(models::ChatMessage{1, "user", message, "idle", ""});
  }

  base::Result<ai::AiOutput> call() {
    history.back().content = message;
    const ai::ModelTurn turn{config, profile, message, attachments, history, memories};
    ai::OpenAiSettings settings{kKey, "gpt-test", "http://127.0.0.1:9", &clock, fake};
    return ai::call_openai(turn, settings);
  }
};

// Builds the JSON record the model is expected to return, with remember false and an empty memory.
std::string record(std::string reply, std::string emotion) {
  return json{{"reply", reply}, {"emotion", emotion}, {"remember", false}, {"memory", ""}}.dump();
}

TEST(CallOpenAi, ResponsesReplyBecomesTheOutputWithThePromptAndLocalTime) {
  // Pinning the zone to UTC makes local time equal the fake clock's 09:05, which falls in
  // "morning".
  testing_support::ScopedTimeZone tz("UTC");
  Turn t;
  // The reply " Hi! " is trimmed to "Hi!", and the model's emotion "proud" is kept because the
  // user's message shows no emotional signal.
  t.fake->then(200, json{{"output_text", record(" Hi! ", "proud")}}.dump());
  auto out = t.call();
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(out->reply, "Hi!");
  EXPECT_EQ(out->emotion, "proud");
  EXPECT_FALSE(out->remember);
  ASSERT_EQ(t.fake->request_count(), 1u);
  EXPECT_EQ(t.fake->requests()[0].url, "http://127.0.0.1:9/v1/responses");
  const json body = json::parse(t.fake->json_body(0));
  const std::string prompt = body["instructions"];
  EXPECT_NE(prompt.find("\nUser local laptop time now: 09:05 (morning).\n"), std::string::npos);
  // The doubled period appears because the no-signal sentence ends with a period and the prompt
  // line adds another.
  EXPECT_NE(prompt.find("\nLatest user emotional signal: No explicit user emotional disclosure in latest message..\n"),
            std::string::npos);
  // The latest message appears both as the last history line and as the latest input.
  EXPECT_EQ(body["input"], "Conversation history:\nUser: hello there\n\nLatest user input:\nhello there");
}

TEST(CallOpenAi, TheDetectedSignalSteersPromptAndEmotion) {
  testing_support::ScopedTimeZone tz("UTC");
  Turn t;
  t.message = "i am sad today";
  t.fake->then(200, json{{"output_text", record("I'm here with you.", "happy")}}.dump());
  auto out = t.call();
  ASSERT_TRUE(out) << out.error();
  // The user's detected sadness overrides the model's "happy".
  EXPECT_EQ(out->emotion, "sad");
  const std::string prompt = json::parse(t.fake->json_body(0))["instructions"];
  EXPECT_NE(prompt.find("Latest user emotional signal: User is sharing sadness."), std::string::npos);
}

// A Responses text that does not parse as a record fails without a fallback, and only a failed
// Responses request moves on to Chat Completions. An empty Chat Completions content also fails to
// parse.
TEST(CallOpenAi, UnusableRepliesFailWithoutAnotherRequest) {
  struct Case {
    std::vector<std::pair<long, std::string>> answers;
    std::size_t requests;
  };
  const Case cases[] = {
      // A usable-looking Responses text that is no record: no Chat Completions request.
      {{{200, json{{"output_text", "{\"mood\":1}"}}.dump()}}, 1},
      // Responses fails; Chat Completions answers with an empty content, which counts as a reply.
      {{{429, "busy"}, {200, json{{"choices", {{{"message", {{"content", ""}}}}}}}.dump()}}, 2},
  };
  for (const Case& c : cases) {
    Turn t;
    for (const auto& [status, body] : c.answers) t.fake->then(status, body);
    auto out = t.call();
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text, "invalid JSON from model");
    EXPECT_EQ(t.fake->request_count(), c.requests);
  }
}

TEST(CallOpenAi, BothFailingGivesTheSecondErrorAndTheKeyStaysOutOfTheLog) {
  base::LogCapture log;
  Turn t;
  // The handler echoes the Authorization value into the error body, so the returned error and the
  // logged warning would expose the key unless it is redacted.
  t.fake->set_handler(
      [](const net::Request& r) { return net::FakeHttpClient::answer(401, "bad key " + r.headers.at(0).value); });
  auto out = t.call();
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().text, "status=401 Unauthorized body=bad key [redacted]");
  ASSERT_EQ(log.warnings().size(), 1u);
  EXPECT_EQ(log.warnings()[0].find(kKey), std::string::npos);
  // Two requests show that the fallback ran, and the error returned is the second one's.
  EXPECT_EQ(t.fake->request_count(), 2u);
}

// The call's deadline counts from when the chat arrived: the requests carry
// what is left of it, and a call that waited it out sends nothing and fails,
// so the chat answers with the local engine at once.
TEST(CallOpenAi, TheDeadlineCountsFromTheArrivalAndAWaitedOutCallSendsNothing) {
  using std::chrono::seconds;
  struct Case {
    seconds waited;
    bool sends;
  };
  // The cases straddle the boundary: 29 seconds of waiting still sends, while 30 or more sends
  // nothing.
  const Case cases[] = {
      {seconds(0), true}, {seconds(12), true}, {seconds(29), true}, {seconds(30), false}, {seconds(58), false}};
  for (const Case& c : cases) {
    Turn t;
    t.fake->then(200, json{{"output_text", record("Hi!", "happy")}}.dump());
    // The arrival is backdated on the steady clock, so the time left is measured from the chat's
    // arrival, not from the call.
    const auto arrived = std::chrono::steady_clock::now() - c.waited;
    ai::OpenAiSettings settings{kKey, "gpt-test", "http://127.0.0.1:9", &t.clock, t.fake};
    settings.arrived = arrived;
    const ai::ModelTurn turn{t.config, t.profile, t.message, t.attachments, t.history, t.memories};
    const auto out = ai::call_openai(turn, settings);
    if (c.sends) {
      ASSERT_TRUE(out) << c.waited.count() << ": " << out.error();
      ASSERT_EQ(t.fake->request_count(), 1u) << c.waited.count();
      // The request deadline is absolute, arrival plus kModelDeadline, not the moment of sending
      // plus it.
      EXPECT_EQ(t.fake->requests()[0].deadline, arrived + net::kModelDeadline) << c.waited.count();
    } else {
      ASSERT_FALSE(out) << c.waited.count();
      EXPECT_EQ(out.error().text, ai::kDeadlinePassedWaiting);
      EXPECT_EQ(t.fake->request_count(), 0u) << c.waited.count();
    }
  }
}

TEST(CallOpenAi, ModelStepOnlyWithAKey) {
  testing_support::FakeClock clock;
  ai::AiConfig config;
  // Empty hosts and a default clock are enough, because the step's presence depends only on the
  // key.
  EXPECT_FALSE(ai::openai_model_step(config, net::ServiceHosts{}, clock));
  config.openai_api_key = "sk-x";
  EXPECT_TRUE(ai::openai_model_step(config, net::ServiceHosts{}, clock));
}

}  // namespace
