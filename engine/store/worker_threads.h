// Work shared between the calling thread and helper threads, for the store's reads that split
// into independent parts (the index check after a rebuild).
//
// The calling thread is worker 0 and always works; helpers 1..n are std::threads started for
// the call and joined before it returns, whatever happens. Each worker calls `work` once with
// its number and takes its parts itself (TaskQueue), so a helper that starts late, or not at
// all, only leaves more parts to the others.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>

namespace engine::store {

// Hands out the numbers 0..count-1, each once, to whichever worker asks first.
class TaskQueue {
 public:
  explicit TaskQueue(std::size_t count) : count_(count) {}
  std::optional<std::size_t> take() {
    const std::size_t n = next_.fetch_add(1, std::memory_order_relaxed);
    if (n >= count_) return std::nullopt;
    return n;
  }

 private:
  const std::size_t count_;
  std::atomic<std::size_t> next_{0};
};

// The cores beside the calling thread's (0 when the system does not say).
unsigned spareCores();

// Runs work(0) on the calling thread and work(1..helpers) on helper threads, and returns
// once all have returned. An exception of any worker is rethrown after every helper has
// been joined, the lowest worker number's first. A helper that the system cannot start is
// left out.
void runOnWorkers(unsigned helpers, const std::function<void(unsigned worker)>& work);

}  // namespace engine::store
