/*
 * Turns the arguments into one decision for main(): exit with a status, go on in batch mode, or
 * open the window with its options. Help and version are searched for in a pass of their own
 * before anything else is judged, so a wrong option beside them does no harm. The second pass goes
 * from left to right and stops at the first error. Text goes to the streams passed in, which lets
 * a caller capture it.
 */
#include "shared/program_command_line.h"

#include <iostream>

#include "platform/own_version.h"

namespace shared {

namespace {

ProgramCommandLine exitWith(int status) {
  ProgramCommandLine line;
  line.next = ProgramCommandLine::Next::Exit;
  line.exitStatus = status;
  return line;
}

// Writes the message and returns the matching exit, so a caller can return its result directly.
ProgramCommandLine wrongCommandLine(const ProgramCommandLineRules& rules, std::ostream& err,
                                    const std::string& problem) {
  err << rules.programName << ": " << problem << "\n"
      << "Try '" << rules.programName << " --help' for more information.\n";
  return exitWith(kExitWrongCommandLine);
}

}  // namespace

ProgramCommandLine readProgramCommandLine(const ProgramCommandLineRules& rules,
                                          const std::vector<std::string>& arguments,
                                          const std::string& versionText, std::ostream& out,
                                          std::ostream& err) {
  // --help and --version win wherever they stand, also after --batch.
  for (const std::string& argument : arguments) {
    // This pass does not know which words are values: "--install-dir --help" prints the help.
    if (argument == "--help" || argument == "-h") {
      out << rules.helpText;
      return exitWith(0);
    }
    if (argument == "--version") {
      out << versionText;
      return exitWith(0);
    }
  }

  ProgramCommandLine line;
  // Returns without looking at the remaining arguments, since they belong to the batch mode's
  // parser.
  if (!arguments.empty() && arguments.front() == "--batch") {
    line.next = ProgramCommandLine::Next::Batch;
    return line;
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--install-dir") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty())
        return wrongCommandLine(rules, err, "--install-dir needs a directory");
      // Stepping i past the value keeps it from being read as an option, so a directory may start
      // with "-". If the option is repeated, the last one counts.
      line.installDir = arguments[++i];
    } else if (argument == "--batch") {
      return wrongCommandLine(rules, err, "--batch must be the first argument");
    } else if (!argument.empty() && argument.front() == '-') {
      // The test for an empty argument must come first, because front() on an empty string is
      // undefined.
      return wrongCommandLine(rules, err, "unknown option '" + argument + "'");
    } else if (rules.takesAutomaticArgument) {
      if (!argument.empty()) line.automatic = true;
    } else {
      // An empty argument is refused here too, while a program with an automatic mode ignores it.
      return wrongCommandLine(rules, err, "unexpected argument '" + argument + "'");
    }
  }
  return line;
}

ProgramCommandLine readProgramCommandLine(const ProgramCommandLineRules& rules, int argc,
                                          char** argv) {
  // Skips the program's name, so argc must be at least 1.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return readProgramCommandLine(rules, arguments, platform::ownVersionText(), std::cout,
                                std::cerr);
}

}  // namespace shared
