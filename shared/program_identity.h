// Who a program is to the desktop and to its other instances: the class of its main window,
// its single-instance mutex and the title the desktop shows. Without Qt, so that the
// unattended modes take the same mutex as the windows.
#pragma once

#include <string>

namespace shared {

struct ProgramIdentity {
  std::string windowClass;       // class of the main window, names the instance's socket
  std::string mutexName;
  std::string applicationTitle;  // shown by the desktop for the application
};

inline const ProgramIdentity kImportProgram{"TfBrvnReinMain", "Trivax-Borvana-Rein",
                                            "Borvana - Import"};
inline const ProgramIdentity kReindexProgram{"TfBrvnIndexMain", "Trivax-Brvn-Index",
                                             "Borvana - Reindexácia"};

}  // namespace shared
