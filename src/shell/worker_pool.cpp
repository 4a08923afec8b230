#include "shell/worker_pool.hpp"

#include <algorithm>
#include <exception>
#include <system_error>

#include <spdlog/spdlog.h>

#include "shell/logger.hpp"

namespace shell {

WorkerPool::WorkerPool(std::size_t threads, std::size_t max_threads)
    : max_threads_(std::max<std::size_t>({threads, max_threads, 1})) {
  threads = std::max<std::size_t>(threads, 1);
  std::lock_guard guard(mutex_);
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) start_thread();
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::start_thread() {
  try {
    threads_.emplace_back([this] { work(); });
  } catch (const std::system_error& e) {
    // No more threads to be had: the ones there are take the job in turn.
    if (threads_.empty()) throw;
    logger().warn("could not start another worker thread: {}", e.what());
  }
}

void WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard guard(mutex_);
    jobs_.push_back(std::move(job));
    // More jobs waiting than threads free to take them: one more thread.
    if (jobs_.size() > idle_ && threads_.size() < max_threads_) start_thread();
  }
  wake_.notify_one();
}

std::size_t WorkerPool::threads() const {
  std::lock_guard guard(mutex_);
  return threads_.size();
}

void WorkerPool::work() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // stopping and drained
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // A job that throws (a reply channel failing, say) must not end the
    // process from a worker thread or stop this worker.
    try {
      job();
    } catch (const std::exception& e) {
      logger().warn("background task failed: {}", e.what());
    } catch (...) {
      logger().warn("background task failed");
    }
  }
}

}  // namespace shell
