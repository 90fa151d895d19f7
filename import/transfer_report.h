// The report of a run's table transfers: one record per transfer with exact counts (the
// protocol's columns hold five digits), written as one JSON object per line.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brvimp {

struct TransferRecord {
  std::string source;       // the DOS file's path
  std::string destination;  // the destination table's path (dictionary directory + table)
  long long sourceCount = -1;       // -1: not known (the source could not be opened)
  long long destinationCount = -1;  // -1: no copy ran
  std::string contentCheck;  // "equal", "different", or "not checked"
  std::string status;        // the protocol's status text ("Ok", "Chyba ! ...", "? ...")
  double seconds = 0;
};

// One JSON object on one line (UTF-8, no trailing line end).
std::string toJson(const TransferRecord& record);

// Receives the records as the run makes them.
class TransferReport {
 public:
  virtual ~TransferReport() = default;
  virtual void add(const TransferRecord& record) = 0;
};

// Keeps them in memory.
class TransferList : public TransferReport {
 public:
  void add(const TransferRecord& record) override { records.push_back(record); }
  std::vector<TransferRecord> records;
};

// Writes each as a line of a file at once, so a run that ends early keeps what it did.
class TransferReportFile : public TransferReport {
 public:
  explicit TransferReportFile(const std::filesystem::path& file);
  bool isOpen() const { return out_.is_open(); }
  void add(const TransferRecord& record) override;

 private:
  std::ofstream out_;
};

}  // namespace brvimp
