#include "shared/run/run_outcomes.h"

#include <algorithm>

#include "shared/run/text_columns.h"

namespace runmodel {

void RunOutcomes::note(const RunRecord& record) {
  if (!record.status.countsAsFailure()) return;
  // A protocol line's text is indented for its column; the failure is said on a line of its own.
  std::string what = record.text.substr(std::min(record.text.find_first_not_of(' '),
                                                 record.text.size()));
  if (!record.source.empty()) what = record.source;
  if (!record.table.empty()) what = record.dictionary + "/" + record.table;
  // A finding's line is often its message too: say it once.
  const std::string& message = record.status.message;
  if (!message.empty() && message != record.text)
    what += (what.ends_with(':') ? " " : ": ") + message;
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
