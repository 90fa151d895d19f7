#include "import/scratch_check.h"

#include <sodium.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/settings/settings.h"
#include "import/error_report.h"
#include "import/export_code_page.h"
#include "import/import_data.h"
#include "import/import_paths.h"

namespace brvimp {

namespace {

// The scratch dictionaries are thrown away with their directory, so their passwords are
// hashed at the least cost the hash allows: the import's deliberately slow hash would only
// slow the check down.
const engine::PasswordHashCost kScratchPasswordHashCost{crypto_pwhash_OPSLIMIT_MIN,
                                                        crypto_pwhash_MEMLIMIT_MIN};

// The cheap hash for the time of the check only: the window imports in the same process
// afterwards, and its real dictionaries must get the import's own cost.
class ScopedPasswordHashCost {
 public:
  explicit ScopedPasswordHashCost(engine::PasswordHashCost cost)
      : before_(engine::passwordHashCost()) {
    engine::setPasswordHashCost(cost);
  }
  ~ScopedPasswordHashCost() { engine::setPasswordHashCost(before_); }
  ScopedPasswordHashCost(const ScopedPasswordHashCost&) = delete;
  ScopedPasswordHashCost& operator=(const ScopedPasswordHashCost&) = delete;

 private:
  engine::PasswordHashCost before_;
};

// A private directory for the scratch dictionaries, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (parent() / "brvimp10-check.XXXXXX").string();
    if (::mkdtemp(pattern.data()))
      path_ = pattern;
    else
      error_ = errno;
  }
  ~ScratchDirectory() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  int error() const { return error_; }

 private:
  // $TMPDIR when set; else shared memory, where the scratch copies cost no disk writes and no
  // syncs; else the system's temporary directory.
  static std::filesystem::path parent() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec);
  }

  std::filesystem::path path_;
  int error_ = 0;
};

}  // namespace

ScratchCheckResult runCheckInScratch(runmodel::RunProtocol& protocol, const CheckOptions& options) {
  const ScopedExportCodePage pageOfTheRun(options.exportCodePage);
  const ScratchDirectory scratch;
  if (scratch.path().empty())
    return {std::nullopt, std::string("no private temporary directory for the check: ") +
                              std::strerror(scratch.error())};
  const ScopedPasswordHashCost cheapHash(kScratchPasswordHashCost);
  const std::string scratchRoot = withSeparator(scratch.path());
  const ErrorReporter reporter(scratchRoot, "", "");
  TfData data(reporter, scratch.path());
  data.PathDat = scratchRoot;
  data.PathWin = scratchRoot + "BRVN-D10/";

  ExportCheck check(protocol, data, options);
  check.run();
  return {check.outcomes(), ""};
}

}  // namespace brvimp
