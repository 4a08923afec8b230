/*
 * Handles one chat message, from validation to the stored assistant reply. A first store step
 * saves the user turn and its habits, then loads the config, recent messages, memories and
 * refreshed profile. The reply comes from the first case that applies: busy state, low energy, low
 * hunger, an answer to a story offer, an ability claim, or the hosted model with the local engine
 * as fallback. A second store step stores the reply. Each step wraps its writes in
 * keeping_what_was_written, so a failure after the first step still leaves the user's turn stored.
 */
#include "chat/send_chat_message.hpp"

#include <exception>
#include <thread>

#include "ai/detectors.hpp"
#include "ai/local_engine.hpp"
#include "ai/post_process.hpp"
#include "ai/reply_contract.hpp"
#include "base/log.hpp"
#include "chat/attachments.hpp"
#include "companion/adjustments.hpp"
#include "companion/busy_lines.hpp"
#include "companion/habits.hpp"
#include "companion/refresh.hpp"
#include "companion/stories.hpp"
#include "db/messages.hpp"
#include "db/settings.hpp"
#include "models/preferences.hpp"
#include "text/bilingual.hpp"
#include "text/text.hpp"

namespace chat {

namespace {

// How many recent messages and important memories the context step loads.
constexpr uint32_t kHistoryMessages = 72;
constexpr uint32_t kImportantMemories = 12;
// Energy below 7 forces sleep; hunger below 4 answers with a hunger line instead of a chat reply.
constexpr uint32_t kExhaustedBelowEnergy = 7;
constexpr uint32_t kStarvingBelowHunger = 4;
// The type and importance of a memory stored when the cleaned reply asks to remember something.
constexpr std::string_view kRememberedType = "preference";
constexpr double kRememberedImportance = 0.8;

// Runs a step's writes as one transaction, so the step costs one commit; what
// was written before a failing statement is committed all the same (a later
// failure never takes back the user's stored turn).
template <class F>
base::Status keeping_what_was_written(db::Connection& conn, F&& work) {
  // If BEGIN fails, the work never runs and the error goes back unchanged.
  TRY(conn.exec("BEGIN IMMEDIATE"));
  base::Status outcome;
  try {
    // A failed outcome is not rolled back: the rows written before it are committed below.
    outcome = work();
  } catch (...) {
    db::rollback_if_open(conn);
    throw;
  }
  if (auto committed = conn.exec("COMMIT"); !committed) {
    db::rollback_if_open(conn);
    // When both the work and the commit fail, the work's error is the one returned.
    if (outcome) return std::unexpected(std::move(committed.error()));
  }
  return outcome;
}

// The request context of the first store step.
struct Context {
  models::AppConfig config;
  std::vector<models::ChatMessage> recent;
  std::vector<std::string> memories;
  models::VoxaProfile profile;
};

struct Stored {
  models::ChatMessage message;
  models::VoxaProfile profile;
};

// Stores an assistant line and credits the interaction with its emotion.
base::Result<models::ChatReplyPayload> store_credited(ChatServices& s, const std::string& text,
                                                      const std::string& emotion) {
  // The message and the credited profile come from the same transaction, so the payload matches
  // what was stored.
  auto stored = TRY(store_step<Stored>(s.store, [&](db::Connection& conn) -> base::Result<Stored> {
    Stored out;
    TRY(keeping_what_was_written(conn, [&]() -> base::Status {
      out.message = TRY(db::append_message(conn, s.clock, "assistant", text, emotion));
      out.profile = TRY(companion::register_interaction(conn, s.clock, emotion));
      return {};
    }));
    return out;
  }));
  return models::ChatReplyPayload{std::move(stored.message), std::move(stored.profile), false};
}

// A gate's line: stored, not credited; `after` gives the profile to return.
template <class After>
base::Result<models::ChatReplyPayload> store_uncredited(ChatServices& s, const companion::LineVariant& line,
                                                        After after) {
  // `after` runs in the same transaction, right after the line is appended. Its profile is
  // returned, and no interaction is registered.
  auto stored = TRY(store_step<Stored>(s.store, [&](db::Connection& conn) -> base::Result<Stored> {
    Stored out;
    TRY(keeping_what_was_written(conn, [&]() -> base::Status {
      out.message = TRY(db::append_message(conn, s.clock, "assistant", line.text, line.emotion));
      out.profile = TRY(after(conn));
      return {};
    }));
    return out;
  }));
  return models::ChatReplyPayload{std::move(stored.message), std::move(stored.profile), false};
}

// Runs the desktop job on the blocking runner, or on a thread of its own when none is set. Every
// outcome except a successful job becomes a line with the emotion "confused"; a successful job's
// reply is returned as is.
AbilityReply run_desktop_job(ChatServices& s, const DesktopJob& job, bool english) {
  std::optional<base::Result<AbilityReply>> result;
  const BlockingRunner& runner = s.blocking ? s.blocking : BlockingRunner(run_on_own_thread);
  base::Status joined = runner([&] { result.emplace(job()); });
  // result stays empty when the runner reports success without having run the job; that case and a
  // join failure both give the retry line.
  if (!joined || !result) {
    base::warn("computer control task join failed: {}", joined ? std::string("no result") : joined.error().text);
    static constexpr text::Bilingual kJoinFailed = {
        "Aku sempat mengalami kendala saat menjalankan perintah komputer itu. Coba sekali lagi ya.",
        "I hit a temporary issue while running that computer command. Please try once more."};
    return {std::string(kJoinFailed.in(english)), "confused"};
  }
  if (*result) return std::move(**result);
  const std::string& reason = result->error().text;
  base::warn("computer control action failed: {}", reason);
  const std::string_view trimmed = text::trim(reason);
  static constexpr text::Bilingual kFailed = {
      "Aku belum bisa menjalankan perintah komputer itu sekarang. Alasan: {}. Coba: buka "
      "website/aplikasi, buat catatan, buat jadwal dengan tanggal & jam yang jelas, atau "
      "kontrol Spotify (play/pause/next).",
      "I could not run that computer command yet. Reason: {}. Try: open website/app, write "
      "note, create calendar event with clear date-time, or control Spotify "
      "(play/pause/next)."};
  // The template is chosen at run time, so fmt::runtime is needed; the trimmed reason fills its
  // one field.
  return {fmt::format(fmt::runtime(kFailed.in(english)), trimmed), "confused"};
}

// Scans newest first and returns nullptr when the recent list holds no assistant line.
const models::ChatMessage* newest_assistant(const std::vector<models::ChatMessage>& recent) {
  for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
    if (it->role == "assistant") return &*it;
  }
  return nullptr;
}

}  // namespace

// Runs the job on a new thread and waits for it. A failure to start the thread, or any exception
// from the job, becomes an internal error, and a non-standard exception gets a fixed text.
base::Status run_on_own_thread(const std::function<void()>& job) {
  std::exception_ptr failure;
  try {
    std::thread worker([&] {
      try {
        job();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    worker.join();
  } catch (const std::exception& e) {
    return base::fail(base::ErrorKind::internal, e.what());  // the thread could not start
  }
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      return base::fail(base::ErrorKind::internal, e.what());
    } catch (...) {
      return base::fail(base::ErrorKind::internal, "the task ended abnormally");
    }
  }
  return {};
}

base::Result<models::ChatReplyPayload> send_chat_message(ChatServices& s, ChatRequest request) {
  // The trimmed text is what gets checked, stored and routed. Absent attachments count as an empty
  // list.
  const std::string message(text::trim(request.message));
  auto attachments = TRY(
      sanitize_chat_attachments(std::move(request.attachments).value_or(std::vector<models::ChatAttachmentInput>{})));
  std::optional<std::string> language;
  // The override is applied inside the first store step, after the stored config has been loaded.
  if (request.language_override) language = models::normalize_language(*request.language_override);
  // An empty message passes when it carries attachments.
  if (message.empty() && attachments.empty()) return base::fail(base::ErrorKind::invalid, "message cannot be empty");
  // Refused before anything is stored.
  if (text::char_count(message) > kMaxMessageChars)
    return base::fail(base::ErrorKind::too_long, std::string(kMessageTooLong));

  // First store step: the user's turn, its habits, and the request context.
  auto context = TRY(store_step<Context>(s.store, [&](db::Connection& conn) -> base::Result<Context> {
    Context ctx;
    TRY(keeping_what_was_written(conn, [&]() -> base::Status {
      ctx.config = TRY(db::load_app_config(conn));
      if (language) ctx.config.language = *language;
      const std::string stored = compose_user_storage_content(message, attachments, ctx.config);
      TRY(db::append_message(conn, s.clock, "user", stored, "thinking"));
      TRY(companion::remember_user_habit_memories(conn, s.clock, ctx.config.language, message));
      ctx.recent = TRY(db::recent_messages(conn, kHistoryMessages));
      ctx.memories = TRY(db::important_memories(conn, kImportantMemories));
      ctx.profile = TRY(companion::refresh_profile(conn, s.clock));
      return {};
    }));
    return ctx;
  }));
  // These are references into context, which lives to the end of the function.
  const models::AppConfig& config = context.config;
  const models::VoxaProfile& profile = context.profile;
  const bool english = config.language == "en";

  // The companion's state may refuse the chat.
  if (profile.activity_state != "idle") {
    // Any state but idle answers with the busy line, and the profile returned is the one loaded,
    // unchanged.
    const auto line =
        companion::busy_state_line(config, profile.activity_state, companion::busy_remaining_seconds(profile, s.clock));
    return store_uncredited(s, line, [&](db::Connection&) { return base::Result<models::VoxaProfile>(profile); });
  }
  // The line is built from the sleep state and remaining time of the profile as it stands after
  // forced sleep.
  if (profile.energy < kExhaustedBelowEnergy) {
    auto stored = TRY(store_step<Stored>(s.store, [&](db::Connection& conn) -> base::Result<Stored> {
      Stored out;
      TRY(keeping_what_was_written(conn, [&]() -> base::Status {
        out.profile = TRY(companion::force_forced_sleep_now(conn, s.clock));
        const auto line = companion::busy_state_line(config, out.profile.activity_state,
                                                     companion::busy_remaining_seconds(out.profile, s.clock));
        out.message = TRY(db::append_message(conn, s.clock, "assistant", line.text, line.emotion));
        return {};
      }));
      return out;
    }));
    return models::ChatReplyPayload{std::move(stored.message), std::move(stored.profile), false};
  }
  // The profile returned is the one mark_nudge_and_mood gives back within the same transaction.
  if (profile.hunger < kStarvingBelowHunger) {
    const auto line = companion::hungry_state_line(config, profile.hunger);
    return store_uncredited(
        s, line, [&](db::Connection& conn) { return companion::mark_nudge_and_mood(conn, s.clock, "worried"); });
  }

  // A pending answer to the companion's offer of a feeling story.
  if (const auto* asked = newest_assistant(context.recent);
      asked && companion::is_story_permission_prompt(asked->content)) {
    // Reached only when the newest assistant line is the story prompt. An answer that is neither
    // accept nor decline falls through to routing.
    const auto answer = companion::detect_story_permission_answer(message);
    if (answer == companion::StoryPermissionAnswer::accept) {
      const auto line = companion::relationship_story_reply(config, profile, s.clock);
      return store_credited(s, line.text, line.emotion);
    }
    if (answer == companion::StoryPermissionAnswer::decline) {
      const auto line = companion::relationship_story_decline_reply(config);
      return store_credited(s, line.text, line.emotion);
    }
  }

  // The first ability that claims the message answers it.
  if (auto claim = route(s.abilities, AbilityRequest{message, context.recent, config})) {
    // A desktop claim runs on the blocking runner; a lookup job runs here, on the calling thread.
    const AbilityReply reply = claim->desktop ? run_desktop_job(s, claim->desktop, english) : claim->lookup();
    return store_credited(s, reply.text, reply.emotion);
  }

  // A conversation reply: the hosted model, or the local engine.
  std::optional<ai::AiOutput> output;
  // Without a model, the local engine answers. A model error whose kind answered_locally accepts
  // is logged and falls back to the local engine. Any other error is returned to the caller, with
  // the user turn already stored.
  if (s.model) {
    auto answered = s.model(ai::ModelTurn{config, profile, message, attachments, context.recent, context.memories});
    if (answered) {
      output = std::move(*answered);
    } else if (answered_locally(answered.error().kind)) {
      base::warn("LLM request failed, using fallback. reason={}", answered.error().text);
    } else {
      return std::unexpected(std::move(answered.error()));
    }
  }
  if (!output) output = ai::fallback_reply(config, message, attachments, context.recent, profile, s.clock);
  ai::AiOutput cleaned =
      ai::post_process_ai_output(std::move(*output), config, message, context.recent, profile, s.clock);

  // A memory is stored only when the reply both asks for it and carries one.
  const bool remembered = cleaned.remember && cleaned.memory.has_value();
  auto stored = TRY(store_step<Stored>(s.store, [&](db::Connection& conn) -> base::Result<Stored> {
    Stored out;
    TRY(keeping_what_was_written(conn, [&]() -> base::Status {
      // The model's text was cut already; the cleaning must not make it long again.
      out.message =
          TRY(db::append_message(conn, s.clock, "assistant",
                                 std::string(text::take_chars(cleaned.reply, ai::kMaxReplyChars)), cleaned.emotion));
      if (remembered) {
        TRY(db::insert_memory(conn, s.clock, kRememberedType, *cleaned.memory, kRememberedImportance));
      }
      out.profile = TRY(companion::register_interaction(conn, s.clock, cleaned.emotion));
      return {};
    }));
    return out;
  }));
  return models::ChatReplyPayload{std::move(stored.message), std::move(stored.profile), remembered};
}

}  // namespace chat
