#include "shell/dispatcher.hpp"

#include <chrono>
#include <exception>

#include <fmt/format.h>

#include "shell/commands.hpp"
#include "shell/worker_pool.hpp"

namespace shell {

namespace {

// Runs one decoded-and-handled request and answers it exactly once. Nothing a
// handler throws may take the process down or leave the request unanswered.
void run_command(const CommandSpec& spec, CommandContext ctx, const nlohmann::json& args, Responder& responder) {
  base::Result<std::string> outcome;
  try {
    outcome = spec.run(ctx, ArgReader(spec.name, args));
  } catch (const std::exception& e) {
    outcome = std::unexpected(fmt::format("command {} failed unexpectedly: {}", spec.name, e.what()));
  } catch (...) {
    outcome = std::unexpected(fmt::format("command {} failed unexpectedly", spec.name));
  }
  if (outcome) {
    responder.resolve(std::move(*outcome));
  } else if (spec.rejects_with_kind) {
    responder.reject_with_kind(std::move(outcome.error().text), outcome.error().kind);
  } else {
    responder.reject(std::move(outcome.error().text));
  }
}

}  // namespace

Dispatcher::Dispatcher(App& app, std::shared_ptr<AppState> state, std::size_t workers)
    : Dispatcher(app, std::move(state), command_table(), workers) {}

Dispatcher::Dispatcher(App& app, std::shared_ptr<AppState> state, std::span<const CommandSpec> table,
                       std::size_t workers)
    : app_(app), state_(std::move(state)), table_(table) {
  pools_.resize(table_.size());
  for (std::size_t i = 0; i < table_.size(); ++i) {
    if (table_[i].mode == CommandMode::task) pools_[i] = std::make_unique<WorkerPool>(1, workers);
  }
}

Dispatcher::~Dispatcher() {
  pools_.clear();
}

bool Dispatcher::runs_inline(std::string_view command) const {
  for (const auto& row : table_) {
    if (row.name == command) return row.mode == CommandMode::inline_call;
  }
  return false;
}

bool Dispatcher::dispatch(const std::string& command, const nlohmann::json& args,
                          std::shared_ptr<Responder> responder) {
  const CommandSpec* spec = nullptr;
  std::size_t row_index = 0;
  for (const auto& row : table_) {
    if (row.name == command) {
      spec = &row;
      break;
    }
    ++row_index;
  }
  if (!spec) return false;
  if (!responder) return true;  // nobody to answer: nothing to run
  if (spec->mode == CommandMode::inline_call) {
    run_command(*spec, CommandContext{app_, *state_}, args, *responder);
    return true;
  }
  // The task owns the whole request, unread; it decodes on its worker thread.
  // Its deadlines count from now, however long it waits for a worker.
  pools_[row_index]->post(
      [spec, this, state = state_, args, responder = std::move(responder), arrived = std::chrono::steady_clock::now()] {
        run_command(*spec, CommandContext{app_, *state, arrived}, args, *responder);
      });
  return true;
}

}  // namespace shell
