// The state of one reindex run, shared by the main window, the progress window and the
// worker. Each run makes its own (Start, the window-less mode, a test), sets the parameters
// and hands it to the progress window and the worker; nothing of one run is left for the
// next. The counters are written by the worker alone and read by the user-interface thread
// only while the worker waits in a hand-over or after it has ended.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace reindex {

class ReindexProtocol;

struct RunState {
  std::atomic<bool> xRunning{false};  // set by the progress window, cleared by the worker
  int xRei = 0;                       // tables reindexed
  int xOpr = 0;                       // of those, repaired after a collation mismatch
  int xNeuspesne = 0;                 // errors
  std::string xDatVer;                // the versioned data directory
  bool xComplet = false;              // complete reindex chosen
  ReindexProtocol* xListBox = nullptr;  // the protocol
  std::vector<std::string> xListIco;  // "<ico> <name>"
  std::vector<std::string> xListRok;  // "<ico> ROK-yyyy"
};

}  // namespace reindex
