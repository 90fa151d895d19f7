// What a run came to, whether a protocol line shows it or only a message does: the exit
// status of the unattended modes is computed from here, never from displayed text.
#pragma once

#include <string>
#include <vector>

#include "shared/run/run_record.h"

namespace runmodel {

inline constexpr int kExitOk = 0;       // nothing failed and nothing was skipped for a failure
inline constexpr int kExitFailed = 1;   // something failed, or the run ended early
inline constexpr int kExitRefused = 2;  // the run did not start

class RunOutcomes {
 public:
  // A protocol record as it is completed (a record may be noted again when it changes; only
  // its last state counts for the line it is).
  void note(const RunRecord& record);
  // A failure no record shows (a message box, a file that could not be written).
  void failure(std::string what);
  // The run was refused before it changed anything.
  void refuse(std::string why);

  bool refused() const { return !refusal_.empty(); }
  // The failures in the order they happened (a failed record's line, then the others).
  const std::vector<std::string>& failures() const { return failures_; }
  bool anyFailure() const { return !failures_.empty(); }
  const std::string& refusal() const { return refusal_; }

  // kExitRefused when refused, kExitFailed on any failure, else kExitOk.
  int exitStatus() const;

 private:
  std::vector<std::string> failures_;
  std::string refusal_;
};

}  // namespace runmodel

#include "shared/run/run_protocol.h"

namespace runmodel {

// Notes every record of a protocol into outcomes as it is completed.
class OutcomeRecorder : public RecordObserver {
 public:
  explicit OutcomeRecorder(RunOutcomes& outcomes) : outcomes_(outcomes) {}
  void recordAdded(std::size_t, const RunRecord& record) override { outcomes_.note(record); }
  void recordUpdated(std::size_t, const RunRecord& record) override { outcomes_.note(record); }

 private:
  RunOutcomes& outcomes_;
};

}  // namespace runmodel
