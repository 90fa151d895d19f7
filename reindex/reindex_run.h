// The body of the reindex worker: every organization dictionary and every year dictionary
// that the main window listed, connected in turn, each of its tables reindexed, one protocol
// record per dictionary and per table, errors counted and the run going on.
//
// The run touches no window: whatever it shows (the activity label, the progress bar, the
// protocol, dialogs, the close signal) it asks of its RunView, which in the program hands it
// to the user-interface thread and waits, and in the window-less mode prints it.
#pragma once

#include <cstddef>
#include <string>

#include "reindex/data_module.h"
#include "reindex/run_state.h"
#include "shared/run/run_record.h"

namespace reindex {

class RunView {
 public:
  virtual ~RunView() = default;
  // The activity label and the error count.
  virtual void DoLabel(const std::string& caption, int errors) = 0;
  virtual void SetGaugeMaximum(int maximum) = 0;
  virtual void DoGauge(int position) = 0;
  // Adds a protocol record (reindex/protocol.h); returns its number.
  virtual std::size_t AddRecord(const runmodel::RunRecord& record) = 0;
  // Replaces protocol record number `index`.
  virtual void UpdateRecord(std::size_t index, const runmodel::RunRecord& record) = 0;
  // An error dialog with one OK button; returns when it has been closed.
  virtual void ErrorMessage(const std::string& text) = 0;
  // The progress window's close signal; the last thing the run asks.
  virtual void DoEditUkoncit2() = 0;
};

class ReindexRun {
 public:
  ReindexRun(TfData& data, RunState& state, RunView& view)
      : data_(data), state_(state), view_(view) {}

  // The whole run. Never throws.
  void Execute();

  int gaugeProgress() const { return vGaugeProgress; }
  int gaugeMaximum() const { return gaugeMaximum_; }

 private:
  void organization(const std::string& line, int rokCount);
  void year(const std::string& code, const std::string& line);
  void connect(const std::string& dictionary);
  // A dictionary's heading failed: counted, its record completed, the message shown.
  void dictionaryFailed(std::size_t heading, runmodel::RunRecord record, const std::string& text,
                        const std::string& dialog, int code);
  void pReindex(const std::string& vLabProcessCaptionZac, const std::string& dictionary,
                const std::string& TabNaz, int Medzery, int& Rei, int& Opr, int& Neuspesne);
  void label(const std::string& caption);
  void step();

  TfData& data_;
  RunState& state_;
  RunView& view_;
  int vGaugeProgress = 0;
  int gaugeMaximum_ = 0;
};

}  // namespace reindex
