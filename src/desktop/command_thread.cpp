#include "desktop/command_thread.hpp"

#include <glib.h>

#include <optional>

#include "desktop/window.hpp"
#include "shell/window_commands.hpp"

namespace desktop {

struct MainThreadCalls::Shared {
  std::mutex mutex;
  std::condition_variable settled;
  bool closed = false;
};

// One waited-for call. The job lives on the caller's stack: it runs only
// while the caller still waits (`dropped` is set, under the lock, before the
// caller stops waiting).
struct MainThreadCalls::Pending {
  std::shared_ptr<Shared> shared;
  const std::function<void()>* job = nullptr;
  bool started = false;
  bool done = false;
  bool dropped = false;
};

MainThreadCalls::MainThreadCalls() : main_(std::this_thread::get_id()), shared_(std::make_shared<Shared>()) {}

int MainThreadCalls::run_pending(void* data) {
  auto& pending = **static_cast<std::shared_ptr<Pending>*>(data);
  {
    std::lock_guard lock(pending.shared->mutex);
    if (pending.dropped || pending.shared->closed) return G_SOURCE_REMOVE;
    pending.started = true;
  }
  // Nothing thrown may unwind into GLib's frames; the caller then sees the
  // call as made, with whatever result it left.
  try {
    (*pending.job)();
  } catch (...) {
  }
  {
    std::lock_guard lock(pending.shared->mutex);
    pending.done = true;
  }
  pending.shared->settled.notify_all();
  return G_SOURCE_REMOVE;
}

void MainThreadCalls::drop_pending(void* data) {
  delete static_cast<std::shared_ptr<Pending>*>(data);
}

bool MainThreadCalls::run(const std::function<void()>& job) {
  if (on_main_thread()) {
    job();
    return true;
  }
  auto pending = std::make_shared<Pending>();
  pending->shared = shared_;
  pending->job = &job;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed) return false;
  }
  // Always through the loop's queue: g_main_context_invoke would run the job
  // right here, on this thread, whenever the loop is between two turns.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_pending, new std::shared_ptr<Pending>(pending), drop_pending);
  g_source_attach(source, nullptr);
  g_source_unref(source);
  std::unique_lock lock(shared_->mutex);
  shared_->settled.wait(lock, [&] { return pending->done || (shared_->closed && !pending->started); });
  if (pending->done) return true;
  pending->dropped = true;
  return false;
}

void MainThreadCalls::close() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
  }
  shared_->settled.notify_all();
}

template <class R, class F>
R MainThreadWindow::call(F&& op) {
  std::optional<R> result;
  const std::function<void()> job = [&] {
    if (HostWindow* window = lookup_()) result.emplace(op(*window));
  };
  if (!calls_.run(job) || !result) return R(std::unexpect, shell::kMainWindowMissing);
  return std::move(*result);
}

bool MainThreadWindow::live() {
  bool found = false;
  const std::function<void()> job = [&] { found = lookup_() != nullptr; };
  return calls_.run(job) && found;
}

base::Status MainThreadWindow::set_min_size(shell::LogicalSize size) {
  return call<base::Status>([&](HostWindow& w) { return w.set_min_size(size); });
}

base::Status MainThreadWindow::set_size(shell::LogicalSize size) {
  return call<base::Status>([&](HostWindow& w) { return w.set_size(size); });
}

base::Status MainThreadWindow::set_position(shell::LogicalPosition position) {
  return call<base::Status>([&](HostWindow& w) { return w.set_position(position); });
}

base::Status MainThreadWindow::set_always_on_top(bool on_top) {
  return call<base::Status>([&](HostWindow& w) { return w.set_always_on_top(on_top); });
}

base::Result<shell::LogicalPosition> MainThreadWindow::outer_position() {
  return call<base::Result<shell::LogicalPosition>>([&](HostWindow& w) { return w.outer_position(); });
}

base::Result<shell::LogicalSize> MainThreadWindow::outer_size() {
  return call<base::Result<shell::LogicalSize>>([&](HostWindow& w) { return w.outer_size(); });
}

}  // namespace desktop
