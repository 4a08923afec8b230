#pragma once

// Byte-wise work over a large buffer (a backup's Base64 and keystream, tens of
// MiB) split into a few independent ranges on short-lived threads. Every
// result byte depends only on its own position, so the output is the same for
// any split; small inputs stay on the calling thread.

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace base {

// Below this much work per range a thread costs more than it saves.
inline constexpr std::size_t kParallelMinRange = 1u << 20;
inline constexpr unsigned kParallelMaxThreads = 4;

// How many ranges parallel_ranges makes of `n` bytes of work.
inline std::size_t parallel_share_count(std::size_t n) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return std::max<std::size_t>(1, std::min<std::size_t>({n / kParallelMinRange, cores, kParallelMaxThreads}));
}

// Calls `work(begin, end)` for ranges covering [0, n); every boundary but the
// last is a multiple of `unit`. The ranges run at the same time, the last on
// the calling thread, and all are done when this returns. `work` must not
// throw; it returns false to report a fault in its range, and the result is
// true only when no range reported one.
template <class Work>
bool parallel_ranges(std::size_t n, std::size_t unit, Work&& work) {
  const std::size_t count = parallel_share_count(n);
  if (count == 1) return work(std::size_t{0}, n);
  const std::size_t units = (n + unit - 1) / unit;
  const std::size_t step = (units + count - 1) / count * unit;
  std::vector<std::thread> threads;
  std::vector<char> ok(count, 1);
  threads.reserve(count - 1);
  std::size_t begin = 0;
  std::size_t i = 0;
  for (; i + 1 < count && begin + step < n; ++i, begin += step) {
    auto range = [&work, &ok, i, begin, step] { ok[i] = work(begin, begin + step) ? 1 : 0; };
    try {
      threads.emplace_back(range);
    } catch (const std::system_error&) {
      range();  // no thread to be had: this range on the caller's
    }
  }
  ok[i] = work(begin, n) ? 1 : 0;
  for (auto& t : threads) t.join();
  return std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
}

// Calls `work(i)` for every i in [0, count), each on a thread of its own but
// the last, which runs on the calling thread; all are done when this returns.
// `work` must not throw.
template <class Work>
void parallel_tasks(std::size_t count, Work&& work) {
  std::vector<std::thread> threads;
  threads.reserve(count > 0 ? count - 1 : 0);
  for (std::size_t i = 0; i + 1 < count; ++i) {
    try {
      threads.emplace_back([&work, i] { work(i); });
    } catch (const std::system_error&) {
      work(i);  // no thread to be had: this one on the caller's
    }
  }
  if (count > 0) work(count - 1);
  for (auto& t : threads) t.join();
}

}  // namespace base
