/*
 * Stores the records in a vector, where a record's number is its position, and tells the observers
 * after each change is stored. Observers are held as plain pointers, so one must be removed before
 * it is destroyed if records may still change.
 */
#include "shared/run/run_protocol.h"

#include <algorithm>

namespace runmodel {

void RunProtocol::addObserver(RecordObserver* observer) {
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void RunProtocol::removeObserver(RecordObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

std::size_t RunProtocol::add(RunRecord record) {
  records_.push_back(std::move(record));
  const std::size_t index = records_.size() - 1;
  // An observer must not add or remove observers from its callback, as that would invalidate this
  // loop.
  for (RecordObserver* o : observers_) o->recordAdded(index, records_[index]);
  return index;
}

void RunProtocol::update(std::size_t index, RunRecord record) {
  // An unknown number throws here, before any observer is told.
  records_.at(index) = std::move(record);
  for (RecordObserver* o : observers_) o->recordUpdated(index, records_[index]);
}

void RunProtocol::complete(std::size_t index, Status status) {
  // Works on a copy, so the other fields stay and observers hear of it through update().
  RunRecord record = records_.at(index);
  record.status = std::move(status);
  update(index, std::move(record));
}

}  // namespace runmodel
