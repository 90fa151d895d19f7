#include "engine/store/worker_threads.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace engine::store {

unsigned spareCores() { return std::max(1u, std::thread::hardware_concurrency()) - 1; }

namespace {

// Joins the helpers on every way out of runOnWorkers, an exception of the calling thread's
// work included: a std::thread destroyed while joinable ends the process.
class Joiner {
 public:
  explicit Joiner(std::vector<std::thread>& threads) : threads_(threads) {}
  ~Joiner() {
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }
  Joiner(const Joiner&) = delete;
  Joiner& operator=(const Joiner&) = delete;

 private:
  std::vector<std::thread>& threads_;
};

}  // namespace

void runOnWorkers(unsigned helpers, const std::function<void(unsigned worker)>& work) {
  std::vector<std::exception_ptr> failures(helpers + 1);
  {
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    const Joiner joiner(threads);
    for (unsigned w = 1; w <= helpers; ++w) {
      try {
        threads.emplace_back([&work, &failures, w] {
          try {
            work(w);
          } catch (...) {
            failures[w] = std::current_exception();
          }
        });
      } catch (const std::system_error&) {
        break;  // no more threads now: the workers already running share the work
      }
    }
    try {
      work(0);
    } catch (...) {
      failures[0] = std::current_exception();
    }
  }
  for (const std::exception_ptr& f : failures)
    if (f) std::rethrow_exception(f);
}

}  // namespace engine::store
