#pragma once

// The chat command: from the user's message to the stored reply.
//
// Every store access is one short step through the Store port, which holds the
// store lock only while the step runs; nothing that waits (a model call, a
// lookup, a desktop action) ever runs inside a step.

#include <functional>
#include <optional>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_output.hpp"
#include "base/result.hpp"
#include "chat/abilities.hpp"
#include "db/connection.hpp"
#include "models/attachment.hpp"
#include "models/clock.hpp"
#include "models/records.hpp"

namespace chat {

// Short store steps under the store lock (the shell implements it with its with_db).
class Store {
 public:
  virtual ~Store() = default;
  // Runs `work` on the connection while holding the lock; a lock that cannot be
  // taken gives "failed to lock local database" without running it.
  virtual base::Status step(const std::function<base::Status(db::Connection&)>& work) = 0;
};

// One store step that yields a value.
template <class T, class F>
base::Result<T> store_step(Store& store, F&& work) {
  std::optional<T> value;
  base::Status done = store.step([&](db::Connection& conn) -> base::Status {
    value.emplace(TRY(base::Result<T>(work(conn))));
    return {};
  });
  TRY(std::move(done));
  return std::move(*value);
}

// The hosted model: the reply for one turn, or the error that sends the chat to
// the local reply engine. Empty when no OpenAI key is configured.
using ModelCall = std::function<base::Result<ai::AiOutput>(const ai::ModelTurn&)>;

// Whether the local reply engine answers in place of a model call that failed
// with this kind. A failed model call is never the user's error, so every kind
// falls back today; the switch has no default so that a new kind is decided
// here rather than by accident.
constexpr bool answered_locally(base::ErrorKind kind) {
  switch (kind) {
    case base::ErrorKind::transport:  // no answer in time
    case base::ErrorKind::status:     // the service refused the request
    case base::ErrorKind::decode:     // its answer could not be read
    case base::ErrorKind::invalid:
    case base::ErrorKind::not_found:
    case base::ErrorKind::io:
    case base::ErrorKind::store:
    case base::ErrorKind::internal:
    case base::ErrorKind::too_long:
    case base::ErrorKind::attachment:
    case base::ErrorKind::permission:
      return true;
  }
  return true;
}

// Runs a job on the blocking pool and waits for it; an error means the task
// itself ended abnormally (its text goes to the warning record).
using BlockingRunner = std::function<base::Status(const std::function<void()>& job)>;
// The default runner: one thread per job, joined; a job that throws is a failed task.
base::Status run_on_own_thread(const std::function<void()>& job);

struct ChatServices {
  Store& store;
  const models::Clock& clock;
  Abilities abilities;  // empty members claim nothing
  ModelCall model;      // empty: the local engine answers
  BlockingRunner blocking = run_on_own_thread;
};

struct ChatRequest {
  std::string message;
  std::optional<std::vector<models::ChatAttachmentInput>> attachments;  // absent: none
  std::optional<std::string> language_override;
};

// The longest message taken, in characters after trimming: one pasted text
// would otherwise ride in every start-up payload and backup for good.
inline constexpr std::size_t kMaxMessageChars = 20000;
inline constexpr std::string_view kMessageTooLong = "message is too long: at most 20000 characters";

base::Result<models::ChatReplyPayload> send_chat_message(ChatServices& services, ChatRequest request);

}  // namespace chat
