// What every benchmark shares beside its own work: the command line (--rows, --rounds,
// --work), the work directory on the disk users keep their data on, both clocks, and the one
// result line tools/run-benchmarks.sh collects into its table.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// Wall-clock time is what the user waits for (fsync waits included); processor time beside it
// shows how much of that the machine's other work can have taken.
struct Times {
  double wall = 1e300;
  double cpu = 1e300;

  // The best of several rounds: the machine is shared, and other work only ever adds time.
  void keepBest(const Times& round) {
    wall = std::min(wall, round.wall);
    cpu = std::min(cpu, round.cpu);
  }
};

inline double processorSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

class Stopwatch {
 public:
  Stopwatch() : wall_(std::chrono::steady_clock::now()), cpu_(processorSeconds()) {}
  Times elapsed() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_).count(),
            processorSeconds() - cpu_};
  }

 private:
  std::chrono::steady_clock::time_point wall_;
  double cpu_;
};

// Users' data lives on disk, so the work directory does too unless --work says otherwise:
// below $TMPDIR when set, else /var/tmp, which stays on disk where /tmp may be a tmpfs.
inline std::filesystem::path defaultWorkDirectory(const std::string& benchmark) {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path base = tmp && *tmp ? std::filesystem::path(tmp)
                                     : std::filesystem::exists("/var/tmp")
                                         ? std::filesystem::path("/var/tmp")
                                         : std::filesystem::temp_directory_path();
  return base / ("brv-" + benchmark + "-" + std::to_string(::getpid()));
}

struct Options {
  std::vector<long> rows;  // one size or several (--rows 200000,1000000)
  int rounds = 3;
  std::filesystem::path work;
  bool large = false;  // --large, where the benchmark has a larger standard size
};

// Reads --rows N[,N...], --rounds R, --work DIR and, when `largeAllowed`, --large into
// `options` (whose fields hold the defaults). Prints `usage` and returns false on anything else.
inline bool parseOptions(int argc, char** argv, Options& options, const char* usage,
                         bool largeAllowed = false) {
  auto refuse = [&] {
    std::fprintf(stderr, "usage: %s\n", usage);
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--rows" && hasValue) {
      options.rows.clear();
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1 || (*end != ',' && *end != '\0')) return refuse();
        options.rows.push_back(n);
        p = *end == ',' ? end + 1 : end;
      }
      if (options.rows.empty()) return refuse();
    } else if (a == "--rounds" && hasValue) {
      options.rounds = std::atoi(argv[++i]);
      if (options.rounds < 1) return refuse();
    } else if (a == "--work" && hasValue) {
      options.work = argv[++i];
    } else if (a == "--large" && largeAllowed) {
      options.large = true;
    } else {
      return refuse();
    }
  }
  return true;
}

// The line tools/run-benchmarks.sh reads: the path measured, the wall-clock and processor
// ratios against the baseline run beside it, and the ratio the path is held to (wall clock).
inline void printResult(const std::string& path, const Times& measured, const Times& baseline,
                        double target) {
  std::printf("RESULT\t%s\t%.2f\t%.2f\t%.2f\n", path.c_str(), measured.wall / baseline.wall,
              measured.cpu / baseline.cpu, target);
  std::fflush(stdout);
}

}  // namespace bench
