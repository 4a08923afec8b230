/*
 * Tests send_chat_message from start to end against the fixture's real database. A request is
 * validated before any store step; it is then answered by the first of these that applies: a state
 * gate, a reply to a story offer, a claiming ability, or the model with the local engine as its
 * fallback. Fakes for the model, the abilities and the blocking pool record whether they were
 * reached and whether the store lock was held at the time. Each test then checks the stored turns,
 * the conversation credit, the memories and the log.
 */
#include "chat/send_chat_message.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "chat_fixture.hpp"
#include "companion/busy_lines.hpp"
#include "db/settings.hpp"
#include "models/records_json.hpp"
#include "ai/reply_contract.hpp"
#include "text/text.hpp"

namespace {

// Builds a string of times copies of piece, used to reach exact character counts with multi-byte
// text.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

using chat_testing::attachment;
using chat_testing::ChatFixture;

class Chat : public ChatFixture {
 protected:
  // A model that must not be reached.
  void forbid_model() {
    // It returns an error as well as flagging a failure, so a wrong path still ends and does not
    // hang.
    services.model = [](const ai::ModelTurn&) -> base::Result<ai::AiOutput> {
      ADD_FAILURE() << "the model was called";
      return base::fail("unexpected");
    };
  }
  // A lookup that claims every message and answers `line`, checking that no lock is held.
  chat::LookupAbility lookup(std::string line, std::string emotion, int* claims = nullptr) {
    // The claim runs during routing, and the returned job runs later; only the job checks that no
    // store step is active.
    return chat::LookupAbility{
        [this, line, emotion, claims](const chat::AbilityRequest&) -> std::optional<chat::LookupJob> {
          if (claims) ++*claims;
          return chat::LookupJob([this, line, emotion] {
            EXPECT_FALSE(store.in_step) << "a lookup ran inside a store step";
            return chat::AbilityReply{line, emotion};
          });
        }};
  }
};

TEST_F(Chat, ConversationReplyIsStoredCreditedAndReturned) {
  set_language("en");
  const auto before = profile();
  auto r = send("  hello there  ");
  ASSERT_TRUE(r) << r.error();
  const auto stored = messages();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].role, "user");
  // The user turn is stored trimmed and tagged with the emotion "thinking".
  EXPECT_EQ(stored[0].content, "hello there");
  EXPECT_EQ(stored[0].emotion, "thinking");
  EXPECT_EQ(stored[1], r->reply);
  EXPECT_EQ(r->reply.role, "assistant");
  EXPECT_FALSE(r->reply.content.empty());
  EXPECT_EQ(r->reply.content.find('\n'), std::string::npos);
  EXPECT_FALSE(r->remembered);
  EXPECT_EQ(r->profile.conversation_count, before.conversation_count + 1);
  EXPECT_EQ(r->profile, profile());
  // Two steps: one stores the user turn and one stores the reply, with the model call between
  // them.
  EXPECT_EQ(store.steps, 2);  // the first step and the reply's step, nothing else

  const std::string json = models::to_json(*r);
  // The reply gets id 2 because the user turn was stored first as id 1, and the JSON fields come
  // in the order reply, profile, remembered.
  EXPECT_EQ(json.rfind(R"({"reply":{"id":2,"role":"assistant","content":)", 0), 0u) << json;
  EXPECT_NE(json.find(R"(},"profile":{"created_at":)"), std::string::npos) << json;
  EXPECT_TRUE(json.ends_with(R"(},"remembered":false})")) << json;
}

TEST_F(Chat, RefusedMessagesStoreNothingAndChangeNoProfileValue) {
  struct Case {
    std::string message;
    std::vector<models::ChatAttachmentInput> attachments;
    std::string error;
    base::ErrorKind kind;  // what the page sorts the refusal by
  };
  using K = base::ErrorKind;
  const auto image = attachment("image", "x.png", 10);
  const auto clip = attachment("video", "clip.mp4", 9 * 1024 * 1024);
  const Case cases[] = {
      {"   ", {}, "message cannot be empty", K::invalid},
      {"", {}, "message cannot be empty", K::invalid},
      {"   ", {image, image, image, image, image}, "too many attachments, maximum is 4", K::attachment},
      {"hello", {attachment("audio", "a.mp3", 0)}, "invalid attachment kind", K::attachment},
      {"hello", {attachment("file", "empty.txt", 0)}, "attachment size cannot be zero", K::attachment},
      {"hello",
       {image, attachment("image", " x.png ", 8'388'609)},
       "attachment ' x.png ' exceeds size limit for image",
       K::attachment},
      {"hello", {clip, clip, clip, clip}, "total attachment size exceeds limit", K::attachment},
      {std::string(25'000, 'z'), {}, "message is too long: at most 20000 characters", K::too_long},
      // Characters, not bytes, are counted.
      {repeated("\u00e9", 20'001), {image}, "message is too long: at most 20000 characters", K::too_long},
  };
  const auto before = profile();
  for (const auto& c : cases) {
    auto r = send(c.message, c.attachments);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().text, c.error);
    EXPECT_EQ(r.error().kind, c.kind) << c.error;
  }
  // Zero steps shows that every refusal happens before the store is touched.
  EXPECT_EQ(store.steps, 0);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM memories"), 0);
  EXPECT_EQ(profile(), before);
}

TEST_F(Chat, AMessageOfTheMostCharactersIsTakenAndAModelReplyIsCut) {
  set_language("en");
  std::size_t seen_chars = 0;
  services.model = [&](const ai::ModelTurn& turn) -> base::Result<ai::AiOutput> {
    // Records the length the model was given, to show that the trimmed message reached it whole.
    seen_chars = text::char_count(turn.message);
    // A model that answers far past the bound.
    return ai::AiOutput{"Sure thing! " + repeated("\u00e9", 9'000), "happy", false, std::nullopt};
  };
  // 20000 characters (40000 bytes), with blanks around them that are trimmed.
  auto r = send("  " + repeated("\u00e9", 20'000) + "\n");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(seen_chars, 20'000u);
  // Post-processing cuts the overlong model reply to ai::kMaxReplyChars characters.
  EXPECT_LE(text::char_count(r->reply.content), ai::kMaxReplyChars);
  const auto stored = messages();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(text::char_count(stored[0].content), 20'000u);
  EXPECT_EQ(stored[1].content, r->reply.content);
}

TEST_F(Chat, SpacesWithOneAttachmentAreStoredAsTheAttachmentLineAlone) {
  set_language("en");
  auto r = send("   ", std::vector{attachment("image", "cat.png", 1000)});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(messages()[0].content, "[attachments] image:cat.png");
  // In this fixture an attachment-only message gets a curious reply that counts the images
  // received.
  EXPECT_EQ(r->reply.emotion, "curious");
  EXPECT_NE(r->reply.content.find("I received 1 image(s), friend."), std::string::npos) << r->reply.content;
}

TEST_F(Chat, LanguageOverrideHoldsForThisRequestOnly) {
  struct Case {
    std::optional<std::string> override_;
    std::string stored;
    std::string tag;
  };
  const Case cases[] = {
      {"EN ", "id", "[attachments]"},        {"fr", "en", "[lampiran]"},         {"", "en", "[lampiran]"},
      {std::nullopt, "en", "[attachments]"}, {std::nullopt, "id", "[lampiran]"},
  };
  for (const auto& c : cases) {
    set_language(c.stored);
    auto r = send("look", std::vector{attachment("file", "notes.pdf", 5)}, c.override_);
    ASSERT_TRUE(r) << r.error();
    const auto all = messages();
    const auto& user_turn = all[all.size() - 2];
    EXPECT_EQ(user_turn.content, "look\n" + c.tag + " file:notes.pdf") << c.override_.value_or("null");
    auto config = db::load_app_config(db.conn());
    ASSERT_TRUE(config);
    // The override never writes to settings; the stored language stays as it was.
    EXPECT_EQ(config->language, c.stored);
  }
}

TEST_F(Chat, StateGatesAnswerWithTheirLinesWithoutCredit) {
  struct Case {
    std::string name;
    std::string assignments;
    std::string activity_after;
    std::string emotion;
    std::string mood_after;  // empty: not checked
  };
  const std::string later = models::format_iso(clock.now() + std::chrono::seconds(30));
  const Case cases[] = {
      {"feeding", "activity_state = 'feeding', activity_until = '" + later + "'", "feeding", "happy", ""},
      {"resting with no energy", "activity_state = 'resting', activity_until = '" + later + "', energy = 0", "resting",
       "sleepy", ""},
      {"exhausted", "energy = 6", "forced_sleep", "sleepy", "sleepy"},
      {"starving", "hunger = 3", "idle", "worried", "worried"},
  };
  for (const auto& c : cases) {
    // SetUp is run again for each case so the stats from the previous case don't carry over.
    SetUp();
    sql("UPDATE voxa_profile SET activity_state = 'idle', activity_until = '', " + c.assignments);
    forbid_model();
    int claims = 0;
    services.abilities.web_search = lookup("web", "curious", &claims);
    const auto before = profile();
    auto r = send("I am happy, search web cats");
    ASSERT_TRUE(r) << c.name << ": " << r.error();
    // No ability is even asked to claim while a gate answers.
    EXPECT_EQ(claims, 0) << c.name;
    EXPECT_EQ(r->reply.emotion, c.emotion) << c.name;
    EXPECT_EQ(r->profile.activity_state, c.activity_after) << c.name;
    // Gate replies don't add to the conversation count.
    EXPECT_EQ(r->profile.conversation_count, before.conversation_count) << c.name;
    if (!c.mood_after.empty()) EXPECT_EQ(r->profile.mood, c.mood_after) << c.name;
    const auto all = messages();
    // The user turn is still stored, with "thinking", before the gate line.
    EXPECT_EQ(all[all.size() - 2].emotion, "thinking");
    EXPECT_EQ(all.back(), r->reply);
  }
  // The lines are the companion's own, with the activity's remaining time.
  sql("UPDATE voxa_profile SET activity_state = 'idle', activity_until = '', energy = 6, hunger = 80");
  // Left default, this config matches the settings row, which no case here changed, so the
  // expected line uses the same language.
  models::AppConfig id_config;
  auto slept = send("halo");
  ASSERT_TRUE(slept);
  EXPECT_EQ(slept->reply.content, companion::busy_state_line(id_config, "forced_sleep", 200).text);
}

TEST_F(Chat, GateLimitsPassJustAbove) {
  // Each value is one above its gate threshold, so the turn is answered normally and credited.
  sql("UPDATE voxa_profile SET energy = 7, hunger = 4");
  auto r = send("halo");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->profile.activity_state, "idle");
  EXPECT_EQ(r->profile.conversation_count, 1u);
}

TEST_F(Chat, StoryOfferAnswersComeBeforeAbilities) {
  set_language("en");
  // Stored as the last assistant turn, this makes the next user message an answer to the offer.
  auto prompt = db::append_message(db.conn(), clock, "assistant",
                                   "May I share a short personal feeling story? If yes, just say \"yes\".", "calm");
  ASSERT_TRUE(prompt);
  int claims = 0;
  services.abilities.web_search = lookup("web results", "curious", &claims);
  forbid_model();
  // "yes" accepts the story even though the message also asks for a web search, so the ability is
  // never asked.
  auto story = send("yes, and search web weather");
  ASSERT_TRUE(story) << story.error();
  EXPECT_EQ(claims, 0);
  EXPECT_NE(story->reply.content, "web results");
  EXPECT_EQ(story->profile.conversation_count, 1u);
  EXPECT_FALSE(story->remembered);

  // Neither accept nor decline: on to the abilities.
  ASSERT_TRUE(db::append_message(db.conn(), clock, "assistant",
                                 "May I share a short personal feeling story? If yes, just say \"yes\".", "calm"));
  // This message neither accepts nor declines, so routing goes on to abilities, and the lookup
  // claims it.
  auto routed = send("hmm what about weather");
  ASSERT_TRUE(routed) << routed.error();
  EXPECT_EQ(routed->reply.content, "web results");
  EXPECT_EQ(claims, 1);
}

TEST_F(Chat, FirstClaimingAbilityWinsAndIsStoredAsBuilt) {
  int image_claims = 0, web_claims = 0;
  // Image generation is asked before web search, so it claims first and web search is never asked.
  services.abilities.image_generation = lookup("  *drawn* image  ", "excited", &image_claims);
  services.abilities.web_search = lookup("web", "curious", &web_claims);
  forbid_model();
  base::LogCapture log;
  auto r = send("draw a cat and search web cats");
  ASSERT_TRUE(r) << r.error();
  // Leading and trailing spaces and the asterisks stay in the reply.
  EXPECT_EQ(r->reply.content, "  *drawn* image  ");  // abilities' lines are not post-processed
  EXPECT_EQ(r->reply.emotion, "excited");
  EXPECT_EQ(image_claims, 1);
  EXPECT_EQ(web_claims, 0);
  EXPECT_EQ(r->profile.conversation_count, 1u);
  EXPECT_FALSE(r->remembered);
}

TEST_F(Chat, DesktopActionFailuresAnswerWithTheirLines) {
  struct Case {
    std::string language;
    bool join_fails;
    std::string reply;
    std::string warning;
  };
  const Case cases[] = {
      {"en", false,
       "I could not run that computer command yet. Reason: no such app. Try: open website/app, write note, create "
       "calendar event with clear date-time, or control Spotify (play/pause/next).",
       "computer control action failed:  no such app \n"},
      {"id", false,
       "Aku belum bisa menjalankan perintah komputer itu sekarang. Alasan: no such app. Coba: buka website/aplikasi, "
       "buat catatan, buat jadwal dengan tanggal & jam yang jelas, atau kontrol Spotify (play/pause/next).",
       "computer control action failed:  no such app \n"},
      {"en", true, "I hit a temporary issue while running that computer command. Please try once more.",
       "computer control task join failed: pool gone"},
      {"id", true, "Aku sempat mengalami kendala saat menjalankan perintah komputer itu. Coba sekali lagi ya.",
       "computer control task join failed: pool gone"},
  };
  for (const auto& c : cases) {
    set_language(c.language);
    bool on_pool = false;
    // The ability sees the config loaded for the request, so its language follows the settings
    // row.
    services.abilities.desktop_action = chat::DesktopAbility{[&](const chat::AbilityRequest& req) {
      EXPECT_EQ(req.config.language, c.language);
      return std::optional<chat::DesktopJob>([&]() -> base::Result<chat::AbilityReply> {
        EXPECT_FALSE(store.in_step);
        return base::fail(" no such app \n");
      });
    }};
    // Replaces the default pool: it either refuses the job, which is the join failure, or runs it
    // inline on this thread.
    services.blocking = [&](const std::function<void()>& job) -> base::Status {
      if (c.join_fails) return base::fail("pool gone");
      on_pool = true;
      job();
      return {};
    };
    base::LogCapture log;
    const auto before = profile();
    auto r = send("open the thing");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->reply.content, c.reply);
    EXPECT_EQ(r->reply.emotion, "confused");
    EXPECT_EQ(on_pool, !c.join_fails);
    // A failed desktop action is still credited as a conversation, unlike the gate replies.
    EXPECT_EQ(r->profile.conversation_count, before.conversation_count + 1);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{c.warning});
  }
}

TEST_F(Chat, DesktopActionRunsOnItsOwnThreadByDefault) {
  std::thread::id ran_on;
  services.abilities.desktop_action = chat::DesktopAbility{[&](const chat::AbilityRequest&) {
    return std::optional<chat::DesktopJob>([&]() -> base::Result<chat::AbilityReply> {
      ran_on = std::this_thread::get_id();
      return chat::AbilityReply{"Opened.", "happy"};
    });
  }};
  auto r = send("open it");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->reply.content, "Opened.");
  // With the default blocking runner the job runs on a thread other than the caller's.
  EXPECT_TRUE(ran_on != std::this_thread::get_id());
  // A job that throws makes run_on_own_thread return a failure and does not pass the exception on.
  EXPECT_FALSE(chat::run_on_own_thread([] { throw std::runtime_error("boom"); }));
}

TEST_F(Chat, ModelRepliesArePostProcessedAndAFailedCallFallsBackToTheLocalEngine) {
  set_language("en");
  services.model = [this](const ai::ModelTurn& turn) -> base::Result<ai::AiOutput> {
    EXPECT_FALSE(store.in_step) << "the model was called inside a store step";
    EXPECT_EQ(turn.message, "hi");
    // The user turn is already stored when the model is called, so it is the last recent message.
    EXPECT_EQ(turn.recent_messages.back().content, "hi");
    return ai::AiOutput{"*Tavizo waves* Hi there !", "happy", false, std::nullopt};
  };
  auto r = send("hi");
  ASSERT_TRUE(r) << r.error();
  // Post-processing drops the leading starred action and the space before "!".
  EXPECT_EQ(r->reply.content, "Hi there!");
  EXPECT_EQ(r->reply.emotion, "happy");

  services.model = [](const ai::ModelTurn&) -> base::Result<ai::AiOutput> {
    return base::fail(base::ErrorKind::transport, "connection refused");
  };
  base::LogCapture log;
  auto fallback = send("thank you so much");
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_NE(fallback->reply.content.find("You are always welcome, friend. I love helping you."), std::string::npos)
      << fallback->reply.content;
  EXPECT_EQ(fallback->reply.emotion, "happy");
  // The failure reason is logged once, and the user still gets the local engine's reply.
  EXPECT_EQ(log.warnings(), std::vector<std::string>{"LLM request failed, using fallback. reason=connection refused"});
}

TEST_F(Chat, AModelCallFailingWithAnyKindIsAnsweredByTheLocalEngine) {
  set_language("en");
  for (const base::ErrorKind kind :
       {base::ErrorKind::internal, base::ErrorKind::invalid, base::ErrorKind::not_found, base::ErrorKind::io,
        base::ErrorKind::store, base::ErrorKind::transport, base::ErrorKind::status, base::ErrorKind::decode,
        base::ErrorKind::too_long, base::ErrorKind::attachment, base::ErrorKind::permission}) {
    SCOPED_TRACE(std::string(base::to_string(kind)));
    // Every listed kind is answered locally, so no model error ever reaches the caller.
    EXPECT_TRUE(chat::answered_locally(kind));
    services.model = [kind](const ai::ModelTurn&) -> base::Result<ai::AiOutput> {
      return base::fail(kind, "model failed");
    };
    base::LogCapture log;
    auto r = send("thank you so much");
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->reply.content.empty());
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"LLM request failed, using fallback. reason=model failed"});
  }
}

TEST_F(Chat, RememberedOnlyWithBothTheFlagAndAMemory) {
  set_language("en");
  struct Case {
    bool remember;
    std::optional<std::string> memory;
    bool remembered;
  };
  const Case cases[] = {
      {true, "User likes tea", true},
      {true, std::nullopt, false},
      {false, "User likes coffee", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string reply = "Noted number " + std::to_string(++n) + ", and I will keep that in mind for you.";
    // The lambda captures reply and c by reference; both stay alive until send returns within the
    // same iteration.
    services.model = [&](const ai::ModelTurn&) -> base::Result<ai::AiOutput> {
      return ai::AiOutput{reply, "proud", c.remember, c.memory};
    };
    auto r = send("remember this please " + std::to_string(n));
    ASSERT_TRUE(r) << r.error();
    // Only the case with both the flag and a memory text sets remembered.
    EXPECT_EQ(r->remembered, c.remembered) << n;
  }
  // Only the tea case wrote a memory: one preference row, with importance 0.8.
  EXPECT_EQ(count("SELECT COUNT(*) FROM memories WHERE memory_type = 'preference'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM memories WHERE content = 'User likes tea' AND importance_score = 0.8"), 1);
}

TEST_F(Chat, CallMeBudiIsRememberedByTheLocalEngine) {
  set_language("en");
  // The test sets no model here, and the reply and the preference memory are expected from the
  // local engine.
  auto r = send("Call me Budi");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->remembered);
  EXPECT_EQ(r->reply.emotion, "proud");
  EXPECT_TRUE(r->reply.content.ends_with("Got it. I will store that as an important preference.")) << r->reply.content;
  EXPECT_EQ(count("SELECT COUNT(*) FROM memories WHERE memory_type = 'preference' AND content = 'Call me Budi' AND "
                  "importance_score = 0.8"),
            1);
}

TEST_F(Chat, HabitMemoriesAreKeptEvenWhenTheCompanionIsBusy) {
  const std::string later = models::format_iso(clock.now() + std::chrono::seconds(30));
  // The companion is feeding for 30 more seconds, so a gate answers, and the coding habit memory
  // is still written.
  sql("UPDATE voxa_profile SET activity_state = 'feeding', activity_until = '" + later + "'");
  auto r = send("help me debug this coding error");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(count("SELECT COUNT(*) FROM memories WHERE memory_type = 'habit_topic_coding'"), 1);
}

TEST_F(Chat, ABrokenLockEndsTheCommandWithItsText) {
  // Every step now fails before any work runs.
  store.broken = true;
  auto r = send("halo");
  ASSERT_FALSE(r);
  // The lock failure's text reaches the caller unchanged.
  EXPECT_EQ(r.error().text, "failed to lock local database");
}

}  // namespace
