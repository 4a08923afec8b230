/*
 * Tests PageResponder, which settles one call of a page by handing a script to a deliver callback.
 * The first resolve or reject wins, later ones are ignored, and dropping an unsettled responder
 * rejects the call. Answers longer than kLargePayload go first to an optional shared-memory
 * handoff, then to an optional stash that returns a pass for the page to fetch. Only when both
 * fail is the answer sent inline.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/bridge.hpp"
#include "desktop/responder.hpp"

namespace {

// Records every delivered script. The returned callback captures this, so the sink must outlive
// each responder, which the inner blocks ensure.
struct Sink {
  std::vector<std::string> scripts;
  desktop::PageResponder::Deliver deliver() {
    return [this](std::string script) { scripts.push_back(std::move(script)); };
  }
};

TEST(PageResponder, AnswersExactlyOnce) {
  Sink sink;
  {
    // The arguments are the delivery, the page id, the call number and the command name. The name
    // appears in the message sent when the responder is dropped unanswered.
    desktop::PageResponder responder(sink.deliver(), "page-1", 7, "bootstrap_voxa");
    responder.resolve("{\"ok\":true}");
    responder.reject("late");
    responder.resolve("null");
  }
  ASSERT_EQ(sink.scripts.size(), 1u);
  EXPECT_EQ(sink.scripts[0], desktop::resolve_script("page-1", 7, "{\"ok\":true}"));
}

TEST(PageResponder, ADroppedReplyRejectsItsCall) {
  // A task discarded before it answered (at shutdown, or a handler that lost
  // its responder) must still settle the page's promise, once.
  Sink sink;
  {
    desktop::PageResponder responder(sink.deliver(), "page-2", 41, "chat_with_voxa");
  }
  ASSERT_EQ(sink.scripts.size(), 1u);
  EXPECT_EQ(sink.scripts[0], desktop::reject_script("page-2", 41, "chat_with_voxa ended without an answer"));

  sink.scripts.clear();
  {
    auto shared = std::make_shared<desktop::PageResponder>(sink.deliver(), "page-2", 42, "plugin:fs|read_file");
    // Rejecting through the base interface counts as the one answer, so the later destruction
    // sends nothing more.
    shell::Responder& held = *shared;
    held.reject("forbidden path: /x");
  }
  ASSERT_EQ(sink.scripts.size(), 1u);
  EXPECT_EQ(sink.scripts[0], desktop::reject_script("page-2", 42, "forbidden path: /x"));
}

TEST(PageResponder, RacingAnswersSettleOnce) {
  std::atomic<int> delivered{0};
  {
    // Eight threads answer at once, half resolving and half rejecting; the counter is atomic
    // because the delivery runs on those threads.
    auto responder = std::make_shared<desktop::PageResponder>([&](std::string) { ++delivered; }, "p", 1, "cmd");
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
      threads.emplace_back([responder, i] {
        if (i % 2)
          responder->resolve("null");
        else
          responder->reject("no");
      });
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(delivered.load(), 1);
}

TEST(PageResponder, SettleSendsTheValueOrTheErrorText) {
  Sink sink;
  {
    desktop::PageResponder ok(sink.deliver(), "p", 1, "x");
    // settle resolves with the value's compact JSON text, or rejects with the error's text alone.
    desktop::settle(ok, nlohmann::json{{"a", 1}});
    desktop::PageResponder failed(sink.deliver(), "p", 2, "x");
    desktop::settle(failed, base::Result<nlohmann::json>(base::fail(base::ErrorKind::io, "disk full")));
  }
  ASSERT_EQ(sink.scripts.size(), 2u);
  EXPECT_EQ(sink.scripts[0], desktop::resolve_script("p", 1, "{\"a\":1}"));
  EXPECT_EQ(sink.scripts[1], desktop::reject_script("p", 2, "disk full"));
}

TEST(PageResponder, ARefusalWithItsKindSettlesOnceWithBoth) {
  Sink sink;
  {
    desktop::PageResponder responder(sink.deliver(), "p", 3, "send_chat_message");
    responder.reject_with_kind("too many attachments, maximum is 4", base::ErrorKind::attachment);
    responder.reject("late");
    // A StartupTrace wraps a shared responder and passes a refusal with its kind through to it.
    desktop::StartupTrace traced(std::make_shared<desktop::PageResponder>(sink.deliver(), "p", 4, "x"),
                                 std::chrono::steady_clock::now());
    traced.reject_with_kind("message is too long: at most 20000 characters", base::ErrorKind::too_long);
  }
  ASSERT_EQ(sink.scripts.size(), 2u);
  EXPECT_EQ(sink.scripts[0],
            desktop::reject_with_kind_script("p", 3, "too many attachments, maximum is 4", "attachment"));
  // The kind's name comes last in the script call, after the message and two nulls.
  EXPECT_NE(sink.scripts[0].find(R"(,false,"too many attachments, maximum is 4",null,null,"attachment");)"),
            std::string::npos)
      << sink.scripts[0];
  EXPECT_EQ(sink.scripts[1],
            desktop::reject_with_kind_script("p", 4, "message is too long: at most 20000 characters", "too_long"));
}

TEST(PageResponder, AnswersOverTheLimitWaitBehindAPass) {
  Sink sink;
  std::vector<std::string> stashed;
  bool stash_works = true;
  auto stash = [&](std::string& body) -> std::optional<std::string> {
    if (!stash_works) return std::nullopt;
    stashed.push_back(std::move(body));
    return "pass-" + std::to_string(stashed.size());
  };
  // An answer of exactly kLargePayload bytes still goes inline; one byte more is over the limit.
  const std::string at_limit(desktop::kLargePayload, 'a');
  const std::string over(desktop::kLargePayload + 1, 'b');
  {
    // The stash takes the body by reference and moves it out, answering a pass, or nullopt when it
    // cannot hold the body.
    desktop::PageResponder small(sink.deliver(), "p", 1, "x", stash);
    small.resolve(at_limit);
    desktop::PageResponder large(sink.deliver(), "p", 2, "x", stash);
    large.resolve(over);
    desktop::PageResponder refusal(sink.deliver(), "p", 3, "x", stash);
    refusal.reject(over);
    stash_works = false;  // the app is going: the text goes the usual way
    desktop::PageResponder late(sink.deliver(), "p", 4, "x", stash);
    late.resolve(over);
  }
  ASSERT_EQ(sink.scripts.size(), 4u);
  EXPECT_EQ(sink.scripts[0], desktop::resolve_script("p", 1, at_limit));
  // The fetch script carries whether the call succeeded, the pass and the body's size, so a
  // rejection can be fetched too.
  EXPECT_EQ(sink.scripts[1], desktop::fetch_answer_script("p", 2, true, "pass-1", over.size()));
  EXPECT_EQ(sink.scripts[2], desktop::fetch_answer_script("p", 3, false, "pass-2", over.size()));
  EXPECT_EQ(sink.scripts[3], desktop::resolve_script("p", 4, over));
  EXPECT_EQ(stashed, (std::vector<std::string>{over, over}));
}

TEST(PageResponder, AnswersOverTheLimitGoToSharedMemoryFirstAndElseBehindAPass) {
  Sink sink;
  std::vector<std::pair<bool, std::string>> handed;
  bool memory_works = true;
  // The handoff gets the success flag and the body, and returns false when no shared memory is
  // available.
  auto handoff = [&](bool ok, std::string& body) {
    if (!memory_works) return false;
    handed.emplace_back(ok, std::move(body));
    return true;
  };
  auto stash = [](std::string&) -> std::optional<std::string> { return "pass-1"; };
  const std::string at_limit(desktop::kLargePayload, 'a');
  const std::string over(desktop::kLargePayload + 1, 'b');
  {
    desktop::PageResponder small(sink.deliver(), "p", 1, "x", stash, handoff);
    small.resolve(at_limit);
    desktop::PageResponder large(sink.deliver(), "p", 2, "x", stash, handoff);
    large.resolve(over);
    desktop::PageResponder refusal(sink.deliver(), "p", 3, "x", stash, handoff);
    refusal.reject(over);
    memory_works = false;  // no memory to be had: the pass carries it
    desktop::PageResponder late(sink.deliver(), "p", 4, "x", stash, handoff);
    late.resolve(over);
  }
  // Only two scripts: answers handed to shared memory send none, and the stash is used only when
  // the handoff returned false.
  ASSERT_EQ(sink.scripts.size(), 2u);
  EXPECT_EQ(sink.scripts[0], desktop::resolve_script("p", 1, at_limit));
  EXPECT_EQ(sink.scripts[1], desktop::fetch_answer_script("p", 4, true, "pass-1", over.size()));
  EXPECT_EQ(handed, (std::vector<std::pair<bool, std::string>>{{true, over}, {false, over}}));
}

}  // namespace
