// The records of one run, in order, and those who watch them (the window's list, the
// terminal, the report, the outcomes). A record is added at the end or an earlier record is
// completed; observers see each change as it happens.
#pragma once

#include <cstddef>
#include <vector>

#include "shared/run/run_record.h"

namespace runmodel {

class RecordObserver {
 public:
  virtual ~RecordObserver() = default;
  // `record` was added as record number `index`.
  virtual void recordAdded(std::size_t index, const RunRecord& record) = 0;
  // Record number `index` changed to `record` (a status completed, counts filled in).
  virtual void recordUpdated(std::size_t index, const RunRecord& record) = 0;
};

class RunProtocol {
 public:
  // Observers are told in the order they were added; the protocol does not own them.
  void addObserver(RecordObserver* observer);
  void removeObserver(RecordObserver* observer);

  // Adds `record` at the end; returns its number.
  std::size_t add(RunRecord record);
  // Replaces record number `index`.
  void update(std::size_t index, RunRecord record);
  // Sets the status of record number `index`.
  void complete(std::size_t index, Status status);

  const std::vector<RunRecord>& records() const { return records_; }
  const RunRecord& at(std::size_t index) const { return records_.at(index); }
  // Forgets the records (a new run); observers stay.
  void clear() { records_.clear(); }

 private:
  std::vector<RunRecord> records_;
  std::vector<RecordObserver*> observers_;
};

}  // namespace runmodel
