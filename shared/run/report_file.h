// A run's report file: one JSON line per table record (see reportLine), written as the run
// makes them so a run that ends early keeps what it did. The file is created (emptied) only
// when the run starts, never by a run that is refused.
#pragma once

#include <filesystem>
#include <string>

#include "shared/run/run_record.h"

namespace runmodel {

class ReportFile {
 public:
  explicit ReportFile(std::filesystem::path file);
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  const std::filesystem::path& path() const { return file_; }

  // Creates or empties the file. False (with error()) when it cannot be opened for writing.
  bool open();
  // Writes the record's report line (nothing for kinds a report leaves out). After a failed
  // write every later call fails too, and error() says why.
  bool add(const RunRecord& record);
  // Flushes the file to disk and closes it; false when that or an earlier write failed.
  bool close();

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  void fail(const char* what);

  std::filesystem::path file_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace runmodel

#include "shared/run/run_protocol.h"

namespace runmodel {

// Writes each table record of a protocol to a report once it is completed.
class ReportRecorder : public RecordObserver {
 public:
  explicit ReportRecorder(ReportFile& report) : report_(report) {}
  void recordAdded(std::size_t, const RunRecord& record) override { write(record); }
  void recordUpdated(std::size_t, const RunRecord& record) override { write(record); }

 private:
  void write(const RunRecord& record) {
    if (record.status.kind != StatusKind::Pending) report_.add(record);
  }
  ReportFile& report_;
};

}  // namespace runmodel
