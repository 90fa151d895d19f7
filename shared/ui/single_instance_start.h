// The start of a program of which each user runs one instance at a time.
//
// 1. A running instance (found by its main window's class) is asked to raise its window, and
//    this start ends.
// 2. Otherwise the program's named mutex is taken; when another holds it, this start ends
//    without a word.
// 3. Otherwise the application is set up with its title, the main window and then the data
//    module are created, the window is shown and the event loop runs.
// 4. When the loop ends, the mutex is released.
#pragma once

#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/named_mutex.h"
#include "shared/program_identity.h"

namespace shared {

// Exit status of a start that ended because another instance runs or is starting.
inline constexpr int kExitAnotherInstance = 2;
// The password settings file was refused: the program did not start.
inline constexpr int kExitRefusedSettings = 2;

struct StartOptions {
  // Where the instance socket and the mutex's lock file lie; the user's runtime directory
  // when not set.
  std::optional<std::filesystem::path> runtimeDirectory;
  // How long a start waits for a running instance to confirm that it raised its window.
  int raiseTimeoutMs = 2000;
  // Message boxes through Qt while the program runs (false: keep the service set before).
  bool useMessageBoxes = true;
};

enum class InstanceCheck {
  First,                  // this start holds the mutex and goes on
  RaisedRunningInstance,  // step 1 found a running instance
  AnotherHoldsMutex,      // step 2 failed
};

struct InstanceClaim {
  InstanceCheck check = InstanceCheck::AnotherHoldsMutex;
  std::optional<platform::NamedMutex> mutex;  // held while this object lives
  // AnotherHoldsMutex: why the mutex was not had; resource_unavailable_try_again when another
  // holds it, anything else when its lock file cannot be made (a full disk, no rights).
  std::error_code error;
};

// Steps 1 and 2.
InstanceClaim claimInstance(const ProgramIdentity& program, const StartOptions& options = {});

// Creates the main window and then the data module (owned by the window or the
// application); returns the main window.
using CreateMainWindow = std::function<std::unique_ptr<QWidget>()>;

// Steps 3 and 4 on an application that exists, for a start that holds the mutex. Returns the
// event loop's exit code.
int runInstance(QApplication& app, InstanceClaim claim, const ProgramIdentity& program,
                const CreateMainWindow& create, const StartOptions& options = {});

// All four steps: the entry of each program's main(). Returns the exit status.
int runSingleInstanceProgram(int& argc, char** argv, const ProgramIdentity& program,
                             const CreateMainWindow& create, const StartOptions& options = {});

}  // namespace shared
