#include "shared/run/run_outcomes.h"

#include "shared/run/text_columns.h"

namespace runmodel {

void RunOutcomes::note(const RunRecord& record) {
  if (!record.status.countsAsFailure()) return;
  std::string what = record.text;
  if (!record.source.empty()) what = record.source;
  if (!record.table.empty()) what = record.dictionary + "/" + record.table;
  if (!record.status.message.empty()) what += ": " + record.status.message;
  failures_.push_back(printableLine(what));
}

void RunOutcomes::failure(std::string what) { failures_.push_back(printableLine(what)); }

void RunOutcomes::refuse(std::string why) {
  refusal_ = why.empty() ? std::string("refused") : printableLine(why);
}

int RunOutcomes::exitStatus() const {
  if (refused()) return kExitRefused;
  return anyFailure() ? kExitFailed : kExitOk;
}

}  // namespace runmodel
