/*
 * Drives the command dispatcher: a command name is looked up exactly in a table, its JSON
 * arguments are decoded in handler order, and the handler runs either before dispatch returns or
 * on a worker pool, answering through a Responder. The Dispatch fixture uses the real command
 * table over CommandFixture's state and fake app; call checks that an inline command answered
 * exactly once, and rejection and resolution unwrap one outcome. break_lock makes the shared
 * database lock unusable by throwing inside with_db. The DispatchTasks tests build small tables of
 * their own to show worker threads, per-kind pools, arrival times and exception handling.
 */
#include "shell/dispatcher.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "db/schema.hpp"
#include "db/settings.hpp"
#include "fakes.hpp"
#include "support/command_state.hpp"
#include "support/fake_clock.hpp"

namespace {

using nlohmann::json;
using shell_testing::FakeApp;
using shell_testing::RecordingResponder;

struct Dispatch : shell_testing::CommandFixture {
  void SetUp() override { start(); }

  // Dispatches an inline command and returns its responder.
  std::shared_ptr<RecordingResponder> call(const std::string& name, const json& args = json::object()) {
    auto responder = std::make_shared<RecordingResponder>();
    // dispatch returns false for an unknown name. For an inline command the single answer is
    // already recorded when dispatch returns; a task command would fail the count check.
    EXPECT_TRUE(dispatcher->dispatch(name, args, responder)) << name;
    EXPECT_EQ(responder->calls, 1) << name;
    return responder;
  }

  std::string rejection(const std::string& name, const json& args = json::object()) {
    auto r = call(name, args);
    // A wrong outcome yields a marker text such as <resolved>, so the caller's comparison fails
    // with a readable value.
    EXPECT_FALSE(r->resolved) << name << " resolved with " << r->resolved.value_or("");
    return r->rejected.value_or("<resolved>");
  }

  std::string resolution(const std::string& name, const json& args = json::object()) {
    auto r = call(name, args);
    EXPECT_FALSE(r->rejected) << name << ": " << r->rejected.value_or("");
    return r->resolved.value_or("<rejected>");
  }

  void break_lock() {
    // A handler that throws inside with_db makes it fail and marks the shared lock broken. The
    // assertions here are fatal only to this helper: gtest returns from it, not from the calling
    // test.
    const auto failed = shell::with_db(*state, [](db::Connection&) -> base::Status { throw std::runtime_error("x"); });
    ASSERT_FALSE(failed);
    ASSERT_TRUE(state->db.broken());
  }
};

// Holds every key complete_onboarding and update_preferences require, spelled the way the page
// sends them; tests erase or spoil one key at a time. The personality focused and rate 1.25 let
// the answers show which values were cleaned.
json preferences_args() {
  return json::parse(R"({"language":"en","userName":null,"userAbout":null,"kestoName":"Mochi","muted":false,
    "soundEffectsEnabled":true,"voiceProfile":"robot_m1","personalityStyle":"focused","communicationStyle":"formal",
    "micInputDeviceId":null,"speakerOutputDeviceId":null,"outputVolume":1,"speechRate":1.25,"autoStart":false})");
}

// Lookup is exact: a change of case, a trailing space, an empty name or a capitalised name all
// return false, and the responder is never called.
TEST_F(Dispatch, NamesMatchExactlyAndUnbuiltCommandsAreNotFound) {
  for (const std::string name : {"Bootstrap_voxa", "bootstrap_voxa ", "BOOTSTRAP_VOXA", "", "Send_chat_message"}) {
    auto responder = std::make_shared<RecordingResponder>();
    EXPECT_FALSE(dispatcher->dispatch(name, json::object(), responder)) << name;
    EXPECT_EQ(responder->calls, 0) << name;
  }
}

TEST_F(Dispatch, BootstrapAnswersThePayloadJson) {
  const std::string text = resolution("bootstrap_voxa");
  const json parsed = json::parse(text);
  // The payload text keeps its fields' key order, so a prefix check pins settings first with its
  // first four values.
  EXPECT_EQ(text.rfind(R"({"settings":{"position_x":80,"position_y":80,"width":240,"height":240,)", 0), 0u) << text;
  EXPECT_TRUE(parsed.at("onboarding_needed").get<bool>());
  EXPECT_EQ(parsed.at("config").at("kesto_name"), "Tavizo");
  // Arguments that are no object are read as an object without keys.
  EXPECT_EQ(resolution("bootstrap_voxa", json::array()).size(), text.size());
}

// The chat's refusals reach the page with their cause; other commands' stay text.
TEST_F(Dispatch, TheChatsRefusalsCarryTheirKindAndOthersOnlyTheirText) {
  // One valid attachment; five copies are one more than the limit of four.
  const json file = {{"id", "a"}, {"name", "a.txt"}, {"kind", "file"}, {"mime_type", "text/plain"}, {"size_bytes", 3}};
  const struct {
    std::string command;
    json args;
    std::string text;
    std::optional<base::ErrorKind> kind;
  } cases[] = {
      {"send_chat_message", {{"message", "  "}}, "message cannot be empty", base::ErrorKind::invalid},
      {"send_chat_message",
       {{"message", std::string(20'001, 'z')}},
       "message is too long: at most 20000 characters",
       base::ErrorKind::too_long},
      {"send_chat_message",
       {{"message", "hi"}, {"attachments", json::array({file, file, file, file, file})}},
       "too many attachments, maximum is 4",
       base::ErrorKind::attachment},
      {"send_chat_message",
       {{"message", "hi"}, {"attachments", 5}},
       "invalid args `attachments` for command `send_chat_message`: invalid type: integer `5`, expected a sequence",
       base::ErrorKind::attachment},
      {"perform_pet_action", {{"action", "dance"}}, "invalid action", std::nullopt},
  };
  // wait() covers commands that answer after dispatch returns. The chat's refusals carry an
  // ErrorKind: 20,001 characters is one past the limit, and even a type error in attachments is of
  // the attachment kind, while perform_pet_action rejects with text only.
  for (const auto& c : cases) {
    auto responder = std::make_shared<RecordingResponder>();
    ASSERT_TRUE(dispatcher->dispatch(c.command, c.args, responder));
    responder->wait();
    EXPECT_EQ(responder->rejected.value_or("<resolved>"), c.text);
    EXPECT_EQ(responder->rejected_kind, c.kind) << c.text;
  }
}

TEST_F(Dispatch, OnboardingAndPreferencesThroughTheTable) {
  // Onboarding through the table stores the personality focused as work and keeps speechRate 1.25.
  const json payload = json::parse(resolution("complete_onboarding", preferences_args()));
  EXPECT_FALSE(payload.at("onboarding_needed").get<bool>());
  EXPECT_EQ(payload.at("config").at("personality_style"), "work");
  EXPECT_EQ(payload.at("config").at("speech_rate"), 1.25);

  json args = preferences_args();
  args["language"] = "EN ";
  args["outputVolume"] = 1.7;
  // EN with a trailing space comes back as en and volume 1.7 as 1.0, printed with its decimal
  // point; onboarding_completed stays true from the previous call. Key order is fixed, so prefix,
  // substring and suffix checks can locate fields.
  const std::string config = resolution("update_preferences", args);
  EXPECT_EQ(config.rfind(R"({"language":"en","muted":false,"sound_effects_enabled":true,"user_name":null,)", 0), 0u)
      << config;
  EXPECT_NE(config.find(R"("output_volume":1.0,"speech_rate":1.25,"auto_start":false,)"), std::string::npos) << config;
  EXPECT_TRUE(config.ends_with(R"(,"onboarding_completed":true})")) << config;
}

TEST_F(Dispatch, ArgumentErrorsNameTheFirstFailingArgumentOnly) {
  // Only the first argument the handler takes is reported: with language and muted both removed,
  // the error names language; with muted null and outputVolume a string, it names muted.
  json args = preferences_args();
  args.erase("language");
  args.erase("muted");
  EXPECT_EQ(rejection("complete_onboarding", args),
            "invalid args `language` for command `complete_onboarding`: command complete_onboarding missing required "
            "key language");

  args = preferences_args();
  args["muted"] = nullptr;
  args["outputVolume"] = "loud";
  EXPECT_EQ(rejection("update_preferences", args),
            "invalid args `muted` for command `update_preferences`: invalid type: null, expected a boolean");

  args = preferences_args();
  args["speechRate"] = "fast";
  EXPECT_EQ(rejection("update_preferences", args),
            "invalid args `speechRate` for command `update_preferences`: invalid type: string \"fast\", expected f64");
  // A non-finite rate is refused at decoding as well; only the argument name is checked.
  args["speechRate"] = std::numeric_limits<double>::infinity();
  EXPECT_NE(rejection("update_preferences", args).find("invalid args `speechRate`"), std::string::npos);

  // Nothing of a rejected request reaches the store.
  const json after = json::parse(resolution("bootstrap_voxa"));
  // The store still holds the default language and no messages, so none of the rejected requests
  // wrote anything.
  EXPECT_EQ(after.at("config").at("language"), "id");
  EXPECT_TRUE(after.at("recent_messages").empty());

  // Window arguments are not coerced: the string 1 is no f64 and the integer 1 no boolean.
  EXPECT_EQ(rejection("capture_window_state", json::parse(R"({"alwaysOnTop":true,"scale":"1","opacity":1})")),
            "invalid args `scale` for command `capture_window_state`: invalid type: string \"1\", expected f64");
  EXPECT_EQ(rejection("update_always_on_top", json::parse(R"({"alwaysOnTop":1})")),
            "invalid args `alwaysOnTop` for command `update_always_on_top`: invalid type: integer `1`, expected a "
            "boolean");
}

TEST_F(Dispatch, WindowCommandsAnswerNull) {
  // capture_window_state takes the position from the window, not from its arguments, and both
  // window commands resolve with the JSON text null.
  app.window.position = {5, 6};
  EXPECT_EQ(resolution("capture_window_state", json::parse(R"({"alwaysOnTop":false,"scale":1,"opacity":0.5})")),
            "null");
  // update_always_on_top changes only the flag in the stored settings; opacity and position keep
  // the values the capture stored.
  EXPECT_EQ(resolution("update_always_on_top", json::parse(R"({"alwaysOnTop":true,"scale":7})")), "null");
  const auto settings = shell::with_db(*state, [](db::Connection& c) { return db::load_settings(c); });
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->always_on_top);
  EXPECT_EQ(settings->scale, 1.0);  // the extra key was ignored
  EXPECT_EQ(settings->opacity, 0.5);
  EXPECT_EQ(settings->position_x, 5);

  // Without a window the command rejects with a fixed text.
  app.has_window = false;
  EXPECT_EQ(rejection("update_always_on_top", json::parse(R"({"alwaysOnTop":true})")), "main window not found");
}

TEST_F(Dispatch, BrokenLockFailsEveryDatabaseCommandWhileOthersKeepWorking) {
  // Each store command below rejects with the same lock text.
  break_lock();
  const std::string locked = "failed to lock local database";
  EXPECT_EQ(rejection("bootstrap_voxa"), locked);
  EXPECT_EQ(rejection("complete_onboarding", preferences_args()), locked);
  EXPECT_EQ(rejection("update_preferences", preferences_args()), locked);
  EXPECT_EQ(rejection("capture_window_state", json::parse(R"({"alwaysOnTop":false,"scale":1,"opacity":1})")), locked);
  EXPECT_EQ(rejection("update_always_on_top", json::parse(R"({"alwaysOnTop":false})")), locked);
  // It stays broken.
  EXPECT_EQ(rejection("bootstrap_voxa"), locked);

  // Work that does not reach the database is answered as usual.
  EXPECT_NE(rejection("update_always_on_top", json::object()).find("missing required key alwaysOnTop"),
            std::string::npos);
  auto responder = std::make_shared<RecordingResponder>();
  EXPECT_FALSE(dispatcher->dispatch("nope", json::object(), responder));
  // The window check comes before the store: with no window and a broken lock,
  // capture_window_state reports the window, not the lock.
  app.has_window = false;
  EXPECT_EQ(rejection("capture_window_state", json::parse(R"({"alwaysOnTop":false,"scale":1,"opacity":1})")),
            "main window not found");
}

TEST_F(Dispatch, ExceptionInsideAStoreStepBreaksTheLockButIsAnswered) {
  // A bad_alloc thrown inside a store step is caught and answered with a fixed text, and the lock
  // is left broken, so the next store command fails on it.
  const auto first = shell::with_db(*state, [](db::Connection& c) -> base::Status {
    (void)c.exec("CREATE TABLE t (v INTEGER)");
    throw std::bad_alloc();
  });
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "local database operation failed unexpectedly");
  EXPECT_EQ(rejection("bootstrap_voxa"), "failed to lock local database");
}

// A table of its own shows the task mechanics: the dispatcher answers at once,
// the task decodes and runs on a worker thread.
TEST(DispatchTasks, TaskCommandsDecodeAndRunOnAWorker) {
  testing_support::FakeClock clock;
  FakeApp app;
  auto state = testing_support::make_command_state(clock);
  ASSERT_TRUE(state);

  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::thread::id worker_thread;
  const std::vector<shell::CommandSpec> table = {
      shell::command(
          "echo_task", shell::CommandMode::task,
          [&](shell::CommandContext&, std::string text, std::string mime) -> base::Result<std::string> {
            // Both echo calls share one gate, so the second is dispatched while the first is still
            // held.
            gate.wait();
            worker_thread = std::this_thread::get_id();
            return text + "/" + mime;
          },
          shell::arg::text("text"), shell::arg::text("mimeType")),
      shell::command("throws", shell::CommandMode::inline_call,
                     [](shell::CommandContext&) -> base::Status { throw std::logic_error("bug"); }),
  };
  // The last constructor argument bounds the worker threads of each kind, here two. echo_task
  // decodes text then mimeType; throws is an inline command whose handler always throws.
  shell::Dispatcher dispatcher(app, state, table, 2);

  auto ok = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(dispatcher.dispatch("echo_task", json::parse(R"({"text":"hi","mimeType":"audio/webm"})"), ok));
  // dispatch returned true before any answer: the task runs later on a worker.
  EXPECT_EQ(ok->calls, 0);  // handled, not yet answered
  auto missing = std::make_shared<RecordingResponder>();
  // A missing key is found only when the worker decodes, so this rejection too arrives after
  // dispatch returns.
  ASSERT_TRUE(dispatcher.dispatch("echo_task", json::parse(R"({"text":"hi"})"), missing));
  release.set_value();
  ok->wait();
  missing->wait();
  EXPECT_EQ(ok->resolved, "\"hi/audio/webm\"");
  EXPECT_NE(worker_thread, std::this_thread::get_id());
  EXPECT_EQ(missing->rejected,
            "invalid args `mimeType` for command `echo_task`: command echo_task missing required key mimeType");

  auto thrown = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(dispatcher.dispatch("throws", json::object(), thrown));
  // An exception from an inline handler is caught and rejected at once, its what() text after the
  // command name.
  EXPECT_EQ(thrown->rejected, "command throws failed unexpectedly: bug");
}

// A reply channel that throws from a worker thread neither ends the process
// nor stops the pool: the next task is still answered.
TEST(DispatchTasks, AThrowingReplyChannelDoesNotStopThePool) {
  // Both reply paths throw: the first call resolves and the second, missing text, rejects, so each
  // throw happens on the one thread this bound allows. Had either stopped that thread, the third
  // call would never be answered.
  struct ThrowingResponder final : shell::Responder {
    void resolve(std::string) override { throw std::runtime_error("channel closed"); }
    void reject(std::string) override { throw std::runtime_error("channel closed"); }
  };
  testing_support::FakeClock clock;
  FakeApp app;
  auto state = testing_support::make_command_state(clock);
  ASSERT_TRUE(state);
  const std::vector<shell::CommandSpec> table = {shell::command(
      "echo_task", shell::CommandMode::task,
      [](shell::CommandContext&, std::string text) -> base::Result<std::string> { return text; },
      shell::arg::text("text"))};
  shell::Dispatcher dispatcher(app, state, table, 1);
  ASSERT_TRUE(dispatcher.dispatch("echo_task", json::parse(R"({"text":"a"})"), std::make_shared<ThrowingResponder>()));
  ASSERT_TRUE(dispatcher.dispatch("echo_task", json::object(), std::make_shared<ThrowingResponder>()));
  auto ok = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(dispatcher.dispatch("echo_task", json::parse(R"({"text":"b"})"), ok));
  ok->wait();
  EXPECT_EQ(ok->resolved, "\"b\"");
}

// Calls that wait on a slow peer hold only threads of their own kind: while
// every thread a kind may have is held, another call of that kind waits, and
// a call of another kind is answered at once; a kind's pool grows while its
// calls keep arriving, up to the bound.
TEST(DispatchTasks, SlowCallsOfOneKindNeverHoldAnotherKind) {
  testing_support::FakeClock clock;
  FakeApp app;
  auto state = testing_support::make_command_state(clock);
  ASSERT_TRUE(state);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  auto handler = [gate](shell::CommandContext&, bool hold) -> base::Result<std::string> {
    if (hold) gate.wait();
    return std::string("done");
  };
  const std::vector<shell::CommandSpec> table = {
      shell::command("chat_like", shell::CommandMode::task, handler, shell::arg::boolean("hold")),
      shell::command("speech_like", shell::CommandMode::task, handler, shell::arg::boolean("hold")),
  };
  // Three threads may serve each kind. Two held chat calls leave room for a third thread, so a
  // quick chat call finishes; a third held call then occupies every chat thread.
  constexpr std::size_t kWorkers = 3;
  shell::Dispatcher dispatcher(app, state, table, kWorkers);
  auto send = [&](const char* name, bool hold) {
    auto responder = std::make_shared<RecordingResponder>();
    EXPECT_TRUE(dispatcher.dispatch(name, json{{"hold", hold}}, responder));
    return responder;
  };
  // kSoon is a generous limit for calls expected to finish; kBrief is how long a call expected to
  // wait must stay unanswered.
  constexpr auto kSoon = std::chrono::milliseconds(2000);
  constexpr auto kBrief = std::chrono::milliseconds(200);

  std::vector<std::shared_ptr<RecordingResponder>> held;
  for (std::size_t i = 0; i + 1 < kWorkers; ++i) held.push_back(send("chat_like", true));
  // Below the bound the kind's pool grows: a quick call of the same kind gets through.
  EXPECT_TRUE(send("chat_like", false)->wait_for(kSoon));
  held.push_back(send("chat_like", true));
  // Now every thread of the kind is held: its next call waits ...
  auto queued = send("chat_like", false);
  // The queued call finds no free chat thread, so it is still unanswered after kBrief.
  EXPECT_FALSE(queued->wait_for(kBrief));
  // ... while another kind answers at once.
  EXPECT_TRUE(send("speech_like", false)->wait_for(kSoon));
  // Opening the gate frees the held calls, and the queued one then runs on a freed thread.
  release.set_value();
  EXPECT_TRUE(queued->wait_for(kSoon));
  for (auto& r : held) EXPECT_TRUE(r->wait_for(kSoon));
  EXPECT_EQ(queued->resolved, "\"done\"");
}

// A task's context says when its call arrived, not when a worker took it, so
// a call that waited in the queue has spent that wait of its deadline.
TEST(DispatchTasks, AQueuedTaskKnowsWhenItsCallArrived) {
  // One worker serves the single kind, so the second call waits behind the held first one.
  testing_support::FakeClock clock;
  FakeApp app;
  auto state = testing_support::make_command_state(clock);
  ASSERT_TRUE(state);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  using Instant = std::chrono::steady_clock::time_point;
  // Written by the worker and read here after both answers, guarded by the mutex.
  std::vector<std::pair<Instant, Instant>> seen;  // arrived, taken
  std::mutex seen_mutex;
  const std::vector<shell::CommandSpec> table = {shell::command(
      "task", shell::CommandMode::task,
      [&](shell::CommandContext& ctx, bool hold) -> base::Result<std::string> {
        // Read as the handler starts, before any wait, so it marks when a worker picked the call
        // up.
        const Instant taken = std::chrono::steady_clock::now();
        if (hold) gate.wait();
        std::lock_guard guard(seen_mutex);
        seen.emplace_back(ctx.arrived, taken);
        return std::string("done");
      },
      shell::arg::boolean("hold"))};
  shell::Dispatcher dispatcher(app, state, table, 1);
  auto first = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(dispatcher.dispatch("task", json{{"hold", true}}, first));
  // before and after bracket the second dispatch, so its arrival time must fall between them,
  // while it is taken only after the gate opens, at least 50 ms later.
  const Instant before = std::chrono::steady_clock::now();
  auto queued = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(dispatcher.dispatch("task", json{{"hold", false}}, queued));
  const Instant after = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const Instant released = std::chrono::steady_clock::now();
  release.set_value();
  ASSERT_TRUE(queued->wait_for(std::chrono::milliseconds(2000)));
  ASSERT_TRUE(first->wait_for(std::chrono::milliseconds(2000)));
  ASSERT_EQ(seen.size(), 2u);
  // seen[1] is the queued call: with one worker the first call records its pair before the worker
  // takes the second.
  const auto [arrived, taken] = seen[1];
  EXPECT_GE(arrived, before);
  EXPECT_LE(arrived, after);
  EXPECT_GE(taken, released);  // it waited behind the first
}

TEST_F(Dispatch, CompanionLifeCommands) {
  // A feed on a fresh companion: the line is stored and comes back with the profile.
  const json fed = json::parse(resolution("perform_pet_action", {{"action", "feed"}, {"languageOverride", "en"}}));
  EXPECT_EQ(fed.at("action"), "feed");
  EXPECT_EQ(fed.at("event").at("role"), "assistant");
  EXPECT_EQ(fed.at("profile").at("activity_state"), "feeding");
  const json boot = json::parse(resolution("bootstrap_voxa"));
  EXPECT_EQ(boot.at("recent_messages").back().at("content"), fed.at("event").at("content"));

  EXPECT_EQ(rejection("perform_pet_action", {{"action", "dance"}}), "invalid action");

  // energyGain may be null; the gains raise xp to 30 and bond to 2.
  const json after_challenge = json::parse(resolution(
      "apply_challenge_outcome", {{"success", true}, {"energyGain", nullptr}, {"xpGain", 30}, {"bondGain", 2}}));
  EXPECT_EQ(after_challenge.at("level_xp"), 30);
  EXPECT_EQ(after_challenge.at("bond_level"), 2);

  // A delta of -3 from bond 2 would give -1 and is held at 0. A delta of 2147483648, one past the
  // 32-bit int range, is refused at decoding.
  const json penalised =
      json::parse(resolution("apply_companion_reaction_penalty", {{"bondDelta", -3}, {"moodOverride", "sad"}}));
  EXPECT_EQ(penalised.at("bond_level"), 0);
  EXPECT_EQ(penalised.at("mood"), "sad");
  EXPECT_EQ(rejection("apply_companion_reaction_penalty", {{"bondDelta", 2147483648LL}})
                .rfind("invalid args `bondDelta` for command `apply_companion_reaction_penalty`: ", 0),
            0u);

  EXPECT_EQ(json::parse(resolution("update_mute_mode", {{"muted", true}})).at("muted"), true);

  // Straight after an action the companion keeps quiet; the payload still carries the profile.
  const json quiet = json::parse(resolution("generate_proactive_event", {{"languageOverride", nullptr}}));
  EXPECT_TRUE(quiet.at("event").is_null());
  EXPECT_EQ(quiet.at("profile").at("activity_state"), "feeding");
}

// The store's statements stay prepared on the connection between commands:
// a failing command, a trigger added and removed (each a schema change), a
// reset and an import all leave the next commands answering from the store as
// it now is.
TEST_F(Dispatch, CompanionCommandsAnswerFromTheStoreAsItIsAfterFailuresSchemaChangesResetAndImport) {
  // Runs raw SQL through with_db to change the store beneath the statements the commands keep
  // prepared.
  auto exec = [&](const char* sql) {
    ASSERT_TRUE(shell::with_db(*state, [&](db::Connection& c) { return c.exec(sql); }));
  };
  auto message_count = [&] { return json::parse(resolution("bootstrap_voxa")).at("recent_messages").size(); };
  const json fed = json::parse(resolution("perform_pet_action", {{"action", "feed"}, {"languageOverride", "en"}}));
  ASSERT_EQ(fed.at("profile").at("activity_state"), "feeding");
  ASSERT_EQ(message_count(), 1u);
  // This export, holding the one fed message, is imported at the end.
  const json exported = json::parse(resolution("export_local_backup"));

  // The trigger aborts every insert into messages: rest rejects with the trigger's text and the
  // count stays 1, so nothing of the failed action was kept.
  exec("CREATE TRIGGER refuse BEFORE INSERT ON messages BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(rejection("perform_pet_action", {{"action", "rest"}}), "refused");
  EXPECT_EQ(message_count(), 1u);
  exec("DROP TRIGGER refuse");
  // Once the trigger is dropped, rest succeeds and adds a message, while activity stays feeding.
  const json busy = json::parse(resolution("perform_pet_action", {{"action", "rest"}}));
  EXPECT_EQ(busy.at("profile").at("activity_state"), "feeding");
  EXPECT_EQ(message_count(), 2u);

  // The added column does not reach the answer: the newest message still has as many keys as the
  // fed event.
  exec("ALTER TABLE messages ADD COLUMN note TEXT");
  const json boot = json::parse(resolution("bootstrap_voxa"));
  EXPECT_EQ(boot.at("recent_messages").back().at("content"), busy.at("event").at("content"));
  EXPECT_EQ(boot.at("recent_messages").back().size(), fed.at("event").size());

  // Reset empties the messages and returns the profile to idle, and feeding works again afterwards
  // with one message.
  const json reset = json::parse(resolution("reset_local_account"));
  EXPECT_TRUE(reset.at("recent_messages").empty());
  EXPECT_EQ(reset.at("profile").at("activity_state"), "idle");
  const json after_reset = json::parse(resolution("perform_pet_action", {{"action", "feed"}}));
  EXPECT_EQ(after_reset.at("profile").at("activity_state"), "feeding");
  EXPECT_EQ(message_count(), 1u);

  // Importing the earlier export brings back exactly its single message, and the next bootstrap
  // agrees.
  const json imported = json::parse(resolution("import_local_backup", {{"rawBackup", exported}}));
  ASSERT_EQ(imported.at("recent_messages").size(), 1u);
  EXPECT_EQ(imported.at("recent_messages")[0].at("content"), fed.at("event").at("content"));
  EXPECT_EQ(json::parse(resolution("bootstrap_voxa")).at("recent_messages"), imported.at("recent_messages"));
}

// Each companion command passes decoding and then rejects with the lock text;
// generate_proactive_event needs no arguments.
TEST_F(Dispatch, CompanionLifeCommandsReportABrokenLock) {
  break_lock();
  EXPECT_EQ(rejection("perform_pet_action", {{"action", "feed"}}), "failed to lock local database");
  EXPECT_EQ(rejection("apply_challenge_outcome", {{"success", false}}), "failed to lock local database");
  EXPECT_EQ(rejection("apply_companion_reaction_penalty", {{"bondDelta", 1}}), "failed to lock local database");
  EXPECT_EQ(rejection("update_mute_mode", {{"muted", false}}), "failed to lock local database");
  EXPECT_EQ(rejection("generate_proactive_event"), "failed to lock local database");
}

TEST_F(Dispatch, BackupRoundTripResetAndMergeThroughTheTable) {
  // Onboarding and a captured placement at x 1500 with scale 1.3, opacity 0.8 and no always-on-top
  // give the export values that differ from the defaults.
  ASSERT_FALSE(json::parse(resolution("complete_onboarding", preferences_args())).at("onboarding_needed").get<bool>());
  app.window.position = {1500, 900};
  resolution("capture_window_state", {{"alwaysOnTop", false}, {"scale", 1.3}, {"opacity", 0.8}});

  // The export resolves with a JSON string that starts with the backup prefix.
  const json exported = json::parse(resolution("export_local_backup"));
  ASSERT_TRUE(exported.is_string());
  EXPECT_EQ(exported.get<std::string>().rfind("TAVIZO_BACKUP::", 0), 0u);

  // Reset also puts the default placement back on the window.
  const json reset = json::parse(resolution("reset_local_account"));
  EXPECT_TRUE(reset.at("onboarding_needed").get<bool>());
  EXPECT_TRUE(reset.at("recent_messages").empty());
  // The default placement goes back on the window.
  EXPECT_EQ(app.window.position.x, 80);
  EXPECT_TRUE(app.window.always_on_top);

  // Import restores config, settings, and the window's position and flag from the text.
  const json imported = json::parse(resolution("import_local_backup", {{"rawBackup", exported}}));
  EXPECT_FALSE(imported.at("onboarding_needed").get<bool>());
  EXPECT_EQ(imported.at("config").at("kesto_name"), "Mochi");
  EXPECT_EQ(imported.at("settings").at("scale"), 1.3);
  EXPECT_EQ(app.window.position.x, 1500);
  EXPECT_FALSE(app.window.always_on_top);

  // Whitespace-only text is refused by the handler, while a missing rawBackup fails at decoding.
  EXPECT_EQ(rejection("import_local_backup", {{"rawBackup", "  "}}), "backup file is empty");
  EXPECT_EQ(rejection("import_local_backup").rfind("invalid args `rawBackup` for command `import_local_backup`: ", 0),
            0u);

  // Merged progress is held to its range: hunger 250 is stored as 100. With no arguments every
  // value is absent and level stays 3.
  const json merged = json::parse(resolution("merge_cloud_profile_progress", {{"level", 3}, {"hunger", 250}}));
  EXPECT_EQ(merged.at("level"), 3);
  EXPECT_EQ(merged.at("hunger"), 100);
  // An empty object reaches the handler with every value absent.
  EXPECT_EQ(json::parse(resolution("merge_cloud_profile_progress")).at("level"), 3);
}

// Reset and import still answer without a window, and the failing window call checked below does
// not change either answer.
TEST_F(Dispatch, WholeStateCommandsWithoutAWindowStillAnswer) {
  ASSERT_FALSE(json::parse(resolution("complete_onboarding", preferences_args())).at("onboarding_needed").get<bool>());
  const json exported = json::parse(resolution("export_local_backup"));
  app.has_window = false;
  EXPECT_TRUE(json::parse(resolution("reset_local_account")).at("onboarding_needed").get<bool>());
  EXPECT_FALSE(json::parse(resolution("import_local_backup", {{"rawBackup", exported}})).at("onboarding_needed"));
  app.has_window = true;
  // set_size is made to fail: the recorded calls stop right after it.
  app.window.fail["set_size"] = "window gone";
  app.window.calls.clear();
  EXPECT_TRUE(json::parse(resolution("reset_local_account")).at("onboarding_needed").get<bool>());
  // The placement failure ends the placement there and is not the answer.
  EXPECT_EQ(app.window.calls, (std::vector<std::string>{"set_min_size 200x206", "set_size 240x240"}));
  app.window.calls.clear();
  EXPECT_FALSE(json::parse(resolution("import_local_backup", {{"rawBackup", exported}})).at("onboarding_needed"));
  // Import's placement also stops at its second call, the failing one.
  EXPECT_EQ(app.window.calls.size(), 2u);
  // The restore stayed committed.
  EXPECT_EQ(json::parse(resolution("bootstrap_voxa")).at("config").at("kesto_name"), "Mochi");
}

TEST_F(Dispatch, DataCommandsReportABrokenLock) {
  // Taken before the break so that a valid backup text exists.
  const json exported = json::parse(resolution("export_local_backup"));
  break_lock();
  for (const char* name : {"export_local_backup", "reset_local_account", "merge_cloud_profile_progress"}) {
    EXPECT_EQ(rejection(name), "failed to lock local database") << name;
  }
  // The import checks its text before it takes the lock.
  EXPECT_EQ(rejection("import_local_backup", {{"rawBackup", "\n "}}), "backup file is empty");
  // Text with the prefix but an unreadable body is refused as an invalid format, still before the
  // lock; only a valid text reaches it.
  EXPECT_EQ(rejection("import_local_backup", {{"rawBackup", "TAVIZO_BACKUP::%%"}}), "backup file format is invalid");
  EXPECT_EQ(rejection("import_local_backup", {{"rawBackup", exported}}), "failed to lock local database");
}

// Numbers that are not finite never reach a handler, so they are never stored.
TEST_F(Dispatch, NonFiniteNumbersAreRefusedAndNothingIsStored) {
  // Reads the stored settings straight from the store, to compare before and after.
  const auto settings = [&] {
    return shell::with_db(*state, [](db::Connection& c) { return db::load_settings(c); }).value();
  };
  const auto before = settings();
  // NaN opacity and negative-infinite scale are refused at decoding with the argument named, so
  // the stored settings and the window stay untouched.
  json args = {{"alwaysOnTop", false}, {"scale", 1.0}, {"opacity", std::nan("")}};
  EXPECT_EQ(rejection("capture_window_state", args),
            "invalid args `opacity` for command `capture_window_state`: invalid value: floating point `NaN`, expected "
            "a finite f64");
  args["scale"] = -std::numeric_limits<double>::infinity();
  EXPECT_EQ(rejection("capture_window_state", args).rfind("invalid args `scale` ", 0), 0u);
  EXPECT_EQ(settings(), before);
  EXPECT_TRUE(app.window.calls.empty());

  json prefs = preferences_args();
  // Infinite volume stops onboarding at decoding, so onboarding is still needed afterwards.
  prefs["outputVolume"] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(rejection("complete_onboarding", prefs),
            "invalid args `outputVolume` for command `complete_onboarding`: invalid value: floating point `inf`, "
            "expected a finite f64");
  EXPECT_TRUE(json::parse(resolution("bootstrap_voxa")).at("onboarding_needed").get<bool>());
}

}  // namespace
