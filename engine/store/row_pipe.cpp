/*
 * Batches circulate between two threads: run() fills one outside the lock and queues it in full_,
 * and next() hands out its rows, then gives the emptied batch back through spare_. The mutex
 * guards full_, spare_ and stop_, while taking_ and taken_ belong to the caller's thread. Both
 * sides wait on one condition variable, hence notify_all.
 */
#include "engine/store/row_pipe.h"

#include <utility>

namespace engine::store {

// thread_ is declared last, so run() starts with every other member already built.
RowPipe::RowPipe(Producer produce) : produce_(std::move(produce)), thread_([this] { run(); }) {}

RowPipe::~RowPipe() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RowPipe::run() {
  for (;;) {
    Batch batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || full_.size() < kQueuedBatches; });
      if (stop_) return;
      if (!spare_.empty()) {
        batch = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    batch.rows.resize(kBatchRows);
    batch.used = 0;
    batch.failure = nullptr;
    batch.last = false;
    try {
      while (batch.used < kBatchRows) {
        if (!produce_(batch.rows[batch.used])) {
          batch.last = true;
          break;
        }
        ++batch.used;
      }
    } catch (...) {
      batch.failure = std::current_exception();
      batch.last = true;
    }
    const bool last = batch.last;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      full_.push_back(std::move(batch));
    }
    changed_.notify_all();
    if (last) return;
  }
}

PipedRow* RowPipe::next() {
  while (taken_ == taking_.used) {
    // The exception is handed over once; last is set with it, so a further call returns nullptr
    // instead of waiting.
    if (taking_.failure) std::rethrow_exception(std::exchange(taking_.failure, nullptr));
    if (taking_.last) return nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    if (!taking_.rows.empty()) spare_.push_back(std::move(taking_));
    changed_.wait(lock, [&] { return !full_.empty(); });
    taking_ = std::move(full_.front());
    full_.pop_front();
    taken_ = 0;
    lock.unlock();
    changed_.notify_all();
  }
  return &taking_.rows[taken_++];
}

}  // namespace engine::store
