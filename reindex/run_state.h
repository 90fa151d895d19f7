// The state of one reindex run, shared by the main window, the progress window and the
// worker. The main window sets the run's parameters before the progress window starts the
// worker; the counters are written by the worker alone and read by the user-interface
// thread only while the worker waits in a hand-over or after it has ended.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace reindex {

class ProtocolLines;

struct RunState {
  std::atomic<bool> xRunning{false};  // set by the progress window, cleared by the worker
  int xRei = 0;                       // tables reindexed
  int xOpr = 0;                       // of those, repaired after a collation mismatch
  int xNeuspesne = 0;                 // errors
  std::string xDatVer;                // the versioned data directory
  bool xComplet = false;              // complete reindex chosen
  ProtocolLines* xListBox = nullptr;  // the protocol
  std::vector<std::string> xListIco;  // "<ico> <name>"
  std::vector<std::string> xListRok;  // "<ico> ROK-yyyy"

  // Everything back to the start of a run (the progress window's creation).
  void reset();
};

// The run state of the program.
RunState& runState();

// The tables reindexed, in this order; the organization's cis_ico and the year's cis_rok
// are left alone.
const std::vector<std::string>& organizationTables();
const std::vector<std::string>& yearTables();

// Position units of the progress bar: connect, the tables, disconnect.
inline int organizationSteps() { return 5; }
inline int yearSteps() { return 22; }

}  // namespace reindex
