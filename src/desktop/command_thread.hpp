#pragma once

// The synchronous commands run on a thread of their own, one at a time in
// arrival order, so a slow store command (an export, an import of a long
// history) never holds up drawing, dragging or the page's window calls. What
// such a command needs of the window is done on the main thread and waited
// for; the main thread never waits for the command thread while its loop runs.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/result.hpp"
#include "shell/app_ports.hpp"

namespace desktop {

class HostWindow;

// Calls from other threads into the GTK main loop, each waited for.
class MainThreadCalls {
 public:
  // The thread that constructs it is the main thread.
  MainThreadCalls();
  MainThreadCalls(const MainThreadCalls&) = delete;
  MainThreadCalls& operator=(const MainThreadCalls&) = delete;

  bool on_main_thread() const { return std::this_thread::get_id() == main_; }

  // Runs `job` on the main thread and returns true once it has run; on the
  // main thread itself it runs at once. false, with `job` never run, when the
  // loop has ended (close()) before it got to it.
  bool run(const std::function<void()>& job);

  // After the main loop ended: no queued or later call runs any more, and
  // every waiting caller is released. Idempotent.
  void close();

 private:
  struct Shared;
  struct Pending;
  static int run_pending(void* data);
  static void drop_pending(void* data);

  std::thread::id main_;
  std::shared_ptr<Shared> shared_;
};

// The window `main` as a command on another thread sees it: every call is made
// on the main thread against the live window. "main window not found" when the
// window is gone, also after the loop ended.
class MainThreadWindow final : public shell::Window {
 public:
  using Lookup = std::function<HostWindow*()>;  // the live window, main thread only
  MainThreadWindow(MainThreadCalls& calls, Lookup lookup) : calls_(calls), lookup_(std::move(lookup)) {}

  // Whether there is a live window right now.
  bool live();

  base::Status set_min_size(shell::LogicalSize size) override;
  base::Status set_size(shell::LogicalSize size) override;
  base::Status set_position(shell::LogicalPosition position) override;
  base::Status set_always_on_top(bool on_top) override;
  base::Result<shell::LogicalPosition> outer_position() override;
  base::Result<shell::LogicalSize> outer_size() override;

 private:
  template <class R, class F>
  R call(F&& op);

  MainThreadCalls& calls_;
  Lookup lookup_;
};

}  // namespace desktop
