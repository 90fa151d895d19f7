// A refused login must not tell by its time whether the user name exists: this benchmark
// alternates logins with an unknown name and with a wrong password for a known user on one
// dictionary, at the configured password-hash cost, and prints the median wall time of each
// and their ratio (1.0 is the goal).
//
//   bench_login [--rounds N] [--work DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/components/ads_connection.h"
#include "engine/error.h"
#include "engine/store/dictionary.h"

namespace {

double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Wall seconds of one refused login; a login that is let in is a broken benchmark.
double refusedLogin(const std::filesystem::path& file, const std::string& user) {
  TAdsConnection c;
  c.ConnectPath = file.string();
  c.Username = user;
  c.Password = "wrong-password";
  const auto start = std::chrono::steady_clock::now();
  try {
    c.Connect();
  } catch (const engine::Error&) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::fprintf(stderr, "the login of %s was not refused\n", user.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 30;
  std::filesystem::path work = std::filesystem::temp_directory_path() / "bench_login";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (option == "--work") work = argv[i + 1];
  }
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  const std::filesystem::path file = work / "bvico.add";
  engine::store::Dictionary::create(file, "admin-password", false);
  {
    TAdsConnection admin;
    admin.ConnectPath = file.string();
    admin.Username = "AdsSys";
    admin.Password = "admin-password";
    admin.Connect();
    admin.Execute("EXECUTE PROCEDURE sp_CreateUser( 'uctovnik', 'his-password', '' );");
    admin.Disconnect();
  }
  std::vector<double> unknown, wrong;
  refusedLogin(file, "nobody");  // warm the file cache and the process's first use of libsodium
  for (int r = 0; r < rounds; ++r) {
    unknown.push_back(refusedLogin(file, "nobody"));
    wrong.push_back(refusedLogin(file, "uctovnik"));
  }
  const double u = medianOf(unknown), w = medianOf(wrong);
  std::printf("refused logins, %d of each, alternating\n", rounds);
  std::printf("unknown user name:           median %.1f ms\n", u * 1000);
  std::printf("wrong password of a user:    median %.1f ms\n", w * 1000);
  std::printf("ratio (slower / faster):     %.2f\n", std::max(u, w) / std::min(u, w));
  std::filesystem::remove_all(work);
  return 0;
}
