#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/app_state.hpp"
#include "shell/commands.hpp"
#include "shell/app_ports.hpp"

namespace shell {

// The reply channel of one request: exactly one call, once, from any thread.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string json_text) = 0;  // the compact JSON of the result (null for no value)
  virtual void reject(std::string message) = 0;     // plain text; the bridge sends it as a JSON string
};

class WorkerPool;

// Matches a command name, decodes its arguments and runs its handler: inline
// commands on the calling thread, task commands on worker pools.
//
// Each task command (chat, speech, transcription) has a pool of its own, so
// calls of one kind that wait on a slow peer never hold the threads another
// kind needs. A pool grows by a thread whenever a call arrives while all of
// its threads are busy, up to `workers`; with every request bounded by its
// deadline, a thread waiting on the network is free again within that time.
class Dispatcher {
 public:
  static constexpr std::size_t kDefaultWorkers = 8;

  Dispatcher(App& app, std::shared_ptr<AppState> state, std::size_t workers = kDefaultWorkers);
  // With a table of one's own (tests); the table must outlive the dispatcher.
  Dispatcher(App& app, std::shared_ptr<AppState> state, std::span<const CommandSpec> table,
             std::size_t workers = kDefaultWorkers);
  ~Dispatcher();  // lets queued tasks finish, then joins the pool
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Whether `command` is a row that runs on the calling thread (a synchronous
  // command); false for task rows and names not in the table.
  bool runs_inline(std::string_view command) const;

  // false when `command` is not in the table: the caller rejects with "Command {} not found".
  bool dispatch(const std::string& command, const nlohmann::json& args, std::shared_ptr<Responder> responder);

 private:
  App& app_;
  std::shared_ptr<AppState> state_;
  std::span<const CommandSpec> table_;
  // One per task row of the table, in the table's order.
  std::vector<std::unique_ptr<WorkerPool>> pools_;
};

}  // namespace shell
