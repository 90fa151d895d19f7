// Roles the test program plays as a second process, and a way to start it in one.
#pragma once

#include <string>
#include <vector>

namespace platform::testing {

// Exit codes of the single-instance role: what a starting program would have done.
enum ChildExit {
  kChildWon = 0,           // took the named mutex (held until its standard input ends)
  kChildRaisedOther = 10,  // found a running instance and asked it to raise its window
  kChildLockedOut = 11,    // the mutex was held: ends silently
  kChildBadUsage = 12,
};

// argv: role name and its arguments.
//   start <runtime dir> <window class> <mutex name>: the single-instance start steps; prints
//   "won" on standard output once the mutex is held.
int runChildRole(int argc, char** argv);

// A running child process of this test program with pipes to its standard input and output.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& roleArgs);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The next line of its output ("" at its end).
  std::string readLine();
  // Closes its standard input and waits for its exit code.
  int finish();
  // Its exit code, without waiting: nullopt-like -1 while it runs.
  int exitCodeIfEnded();

 private:
  int pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  int exitCode_ = -1;
};

}  // namespace platform::testing
