// Rows made on a helper thread and taken in order on the caller's.
//
// A bulk load spends much of its time reading and converting the source's records, work that
// needs nothing of the store. The pipe runs `produce` on a thread of its own, which fills
// batches of rows into a short queue (so memory does not grow with the table) while the caller
// takes them one by one and inserts them. The rows arrive in the order they were made; an
// exception the producer throws arrives in its place, after every row made before it. When
// the pipe is destroyed early (the caller failed), the producer is told to stop and joined.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/value.h"

namespace engine::store {

struct PipedRow {
  std::vector<Value> values;
  std::int64_t recordNumber = 0;  // what a message calls the record
};

class RowPipe {
 public:
  // `produce(row)` fills `row` with the next record and returns true, or returns false at the
  // end. It runs on the pipe's thread only.
  using Producer = std::function<bool(PipedRow& row)>;

  explicit RowPipe(Producer produce);
  ~RowPipe();
  RowPipe(const RowPipe&) = delete;
  RowPipe& operator=(const RowPipe&) = delete;

  // The next row, or nullptr at the end; rethrows the producer's exception in its place. The
  // row stays valid until the next call.
  PipedRow* next();

 private:
  static constexpr std::size_t kBatchRows = 1024;
  static constexpr std::size_t kQueuedBatches = 4;

  struct Batch {
    std::vector<PipedRow> rows;
    std::size_t used = 0;
    std::exception_ptr failure;  // after the rows, when the producer failed
    bool last = false;           // nothing follows
  };

  void run();

  Producer produce_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> full_;
  std::vector<Batch> spare_;  // emptied batches, reused so that row buffers are kept
  bool stop_ = false;
  Batch taking_;
  std::size_t taken_ = 0;
  std::thread thread_;
};

}  // namespace engine::store
