// The first thing each program's main() does: read the command line before any window or
// toolkit is started, so that --help, --version and a wrong option need no display.
//
//   --help, -h      the program's help text on standard output, status 0
//   --version       the program's version block on standard output, status 0
//   --batch ...     the window-less mode; its own parser reads the rest
//   otherwise       the window, with the options below; an unknown option is an error on
//                   standard error with status 2
//
// Options of the window: --install-dir DIR (the installation directory, see
// shared/installation_directory.h). The reindex program takes one further argument that is
// no option: any non-empty one starts its automatic mode.
//
// The batch options are listed in the help texts (import/brvimp10-help.txt,
// reindex/brvidx10-help.txt) and the manual pages (docs/man/); a new batch option belongs
// in all three.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's help text, embedded into each program by brv_embed_text() (main() passes it
// in the rules).
extern const char kProgramHelpText[];

namespace shared {

inline constexpr int kExitWrongCommandLine = 2;

struct ProgramCommandLineRules {
  std::string programName;           // "brvimp10": the prefix of error messages
  std::string_view helpText;         // printed for --help
  bool takesAutomaticArgument = false;  // brvidx10: a non-option argument starts automatic mode
};

struct ProgramCommandLine {
  enum class Next { Window, Batch, Exit };
  Next next = Next::Window;
  int exitStatus = 0;                               // of Exit
  std::optional<std::filesystem::path> installDir;  // the window's --install-dir
  bool automatic = false;                           // the reindex program's automatic mode
};

// `arguments` without the program's name. `versionText` is what --version prints.
ProgramCommandLine readProgramCommandLine(const ProgramCommandLineRules& rules,
                                          const std::vector<std::string>& arguments,
                                          const std::string& versionText, std::ostream& out,
                                          std::ostream& err);

// The same for main()'s arguments, with the help text and the version block of the running
// program.
ProgramCommandLine readProgramCommandLine(const ProgramCommandLineRules& rules, int argc,
                                          char** argv);

}  // namespace shared
