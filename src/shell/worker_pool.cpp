#include "shell/worker_pool.hpp"

#include <exception>

#include <spdlog/spdlog.h>

#include "shell/log.hpp"

namespace shell {

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard guard(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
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
