#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

// Threads that run queued jobs in arrival order. A pool starts with
// `threads` and, when a job arrives while every thread is busy, starts one
// more, up to `max_threads`; threads it started stay for the pool's life.
// Jobs are never cancelled: the destructor lets every queued job run, then joins.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t threads) : WorkerPool(threads, threads) {}
  WorkerPool(std::size_t threads, std::size_t max_threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void post(std::function<void()> job);
  // Threads started so far.
  std::size_t threads() const;

 private:
  void work();
  void start_thread();  // mutex_ held

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t idle_ = 0;  // threads waiting for a job
  std::size_t max_threads_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace shell
