// brvidx10: reindexes every table of every organization and year dictionary.
//
//   brvidx10                 the main window
//   brvidx10 ANY             automatic mode: the run starts at once and the program ends
//                            after a successful run
//   brvidx10 --batch [...]   without windows (reindex/batch.h)
#include <iostream>
#include <string>
#include <vector>

#include "platform/executable.h"
#include "reindex/batch.h"
#include "reindex/program.h"
#include "reindex/ui/main_window.h"
#include "shared/program_command_line.h"
#include "shared/ui/single_instance_start.h"

int main(int argc, char** argv) {
  using Next = shared::ProgramCommandLine::Next;
  const auto line = shared::readProgramCommandLine({"brvidx10", kProgramHelpText, true}, argc, argv);
  if (line.next == Next::Exit) return line.exitStatus;
  const std::filesystem::path programPath = platform::currentExecutablePath();

  if (line.next == Next::Batch) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const auto options = reindex::parseBatchArguments(arguments, error);
    if (!options) {
      std::cerr << error << "\n";
      return reindex::kBatchStopped;
    }
    // One run at a time, with or without windows.
    shared::InstanceClaim claim = shared::claimInstance(shared::kReindexProgram);
    if (claim.check != shared::InstanceCheck::First) {
      if (claim.error && claim.error != std::errc::resource_unavailable_try_again)
        std::cerr << "Chyba: POZOR ! Zámok jedinej inštancie nie je možné vytvoriť: "
                  << claim.error.message() << "\n";
      else
        std::cerr << "brvidx10 already runs\n";
      return reindex::kBatchStopped;
    }
    return reindex::runBatch(*options, programPath, std::cout, std::cerr);
  }

  return shared::runSingleInstanceProgram(
      argc, argv, shared::kReindexProgram, [&]() -> std::unique_ptr<QWidget> {
        reindex::MainWindowOptions options;
        options.inputs = reindex::startupInputs(programPath, line.installDir);
        options.automatic = line.automatic;
        auto window = std::make_unique<reindex::TfBrvnIndexMain>(std::move(options));
        window->createDataModule();
        return window;
      });
}
