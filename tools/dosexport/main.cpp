// brvdosexport OUTDIR [--orgs N] [--years Y1,Y2,...] [--rows N]
//
// Writes a demo DOS export into OUTDIR (created when missing; it must not already hold
// tables): the organizations catalogue, the period tables and the year tables of every
// organization and year, with their .ntx indexes, in CP852. --rows adds N receipt lines per
// organization and year, for large exports.
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/dbf/file_lookup.h"
#include "platform/own_version.h"
#include "tools/dosexport/export_writer.h"

namespace {

const char* const kUsageLine =
    "usage: brvdosexport OUTDIR [--orgs N] [--years Y1,Y2,...] [--rows N]\n";

int usage(const std::string& problem) {
  std::cerr << "brvdosexport: " << problem << "\n" << kUsageLine;
  return 2;
}

bool parseNumber(const std::string& text, long& out) {
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  std::string outdir;
  dosexport::ExportOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    long n = 0;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsageLine
                << "Writes a demo DOS export of Borvana into OUTDIR (see brvdosexport(1)).\n";
      return 0;
    } else if (arg == "--version") {
      std::cout << platform::ownVersionText();
      return 0;
    } else if (arg == "--orgs" && hasValue) {
      if (!parseNumber(argv[++i], n) || n < 1 || n > 9) return usage("--orgs takes 1 to 9");
      options.organizations = static_cast<int>(n);
    } else if (arg == "--years" && hasValue) {
      options.years.clear();
      std::stringstream list(argv[++i]);
      for (std::string y; std::getline(list, y, ',');) {
        if (!parseNumber(y, n)) return usage("--years takes years like 2018,2019");
        options.years.push_back(static_cast<int>(n));
      }
    } else if (arg == "--rows" && hasValue) {
      if (!parseNumber(argv[++i], n) || n < 0) return usage("--rows takes a count");
      options.extraReceiptLines = n;
    } else if (!arg.empty() && arg[0] != '-' && outdir.empty()) {
      outdir = arg;
    } else {
      return usage("unexpected argument \"" + arg + "\"");
    }
  }
  if (outdir.empty()) return usage("no output directory");
  try {
    std::error_code ec;
    if (std::filesystem::exists(outdir, ec) &&
        !engine::dbf::filesWithExtension(outdir, ".dbf").empty())
      return usage("\"" + outdir + "\" already holds tables; choose an empty directory");
    dosexport::ExportWriter writer(outdir);
    dosexport::generateExport(options, writer);
    std::cout << "brvdosexport: " << writer.written().size() << " tables written to " << outdir
              << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "brvdosexport: " << e.what() << "\n";
    return 1;
  }
}
