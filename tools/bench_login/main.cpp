// A refused login must not tell by its time whether the user name exists, nor which password
// the administrator has: this benchmark alternates refused logins on one dictionary, at the
// configured password-hash cost, with
//   - an unknown user name and a wrong password,
//   - an unknown user name and the administrator's password, after the administrator has
//     logged in in this process (whose proven pairs must not answer for an unknown name),
//   - a known user and a wrong password (the baseline),
// and prints each one's best round (wall clock and processor) and how far it stands from the
// baseline, the slower over the faster (1.0 is the goal: a faster refusal tells as much as a
// slower one, so this is no ratio held to a ceiling for tools/run-benchmarks.sh).
//
//   bench_login [--rounds R] [--work DIR]   (default 30 rounds)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/error.h"
#include "engine/components/ads_connection.h"
#include "engine/store/dictionary.h"
#include "tools/bench_common/bench_run.h"

namespace {

const char* kAdminPassword = "admin-password";

void connect(TAdsConnection& c, const std::filesystem::path& file, const std::string& user,
             const std::string& password) {
  c.ConnectPath = file.string();
  c.Username = user;
  c.Password = password;
  c.Connect();
}

// The time of one refused login; a login that is let in is a broken benchmark.
bench::Times refusedLogin(const std::filesystem::path& file, const std::string& user,
                          const std::string& password) {
  TAdsConnection c;
  const bench::Stopwatch watch;
  try {
    connect(c, file, user, password);
  } catch (const engine::Error&) {
    return watch.elapsed();
  }
  std::fprintf(stderr, "the login of %s was not refused\n", user.c_str());
  std::exit(1);
}

double apart(double a, double b) { return std::max(a, b) / std::min(a, b); }

void print(const char* what, const bench::Times& t, const bench::Times& baseline) {
  std::printf("%-50s wall %6.1f ms  cpu %6.1f ms  apart (wall, cpu) %.2f %.2f\n", what,
              t.wall * 1000, t.cpu * 1000, apart(t.wall, baseline.wall),
              apart(t.cpu, baseline.cpu));
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  options.rounds = 30;
  if (!bench::parseOptions(argc, argv, options, "bench_login [--rounds R] [--work DIR]"))
    return 2;
  const std::filesystem::path work =
      options.work.empty() ? bench::defaultWorkDirectory("login") : options.work;
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  const std::filesystem::path file = work / "bvico.add";
  engine::store::Dictionary::create(file, kAdminPassword, false);
  {
    // The administrator's login: from here on this process has proven the administrator's
    // password, as a program that logged in has.
    TAdsConnection admin;
    connect(admin, file, "AdsSys", kAdminPassword);
    admin.Execute("EXECUTE PROCEDURE sp_CreateUser( 'uctovnik', 'his-password', '' );");
    admin.Disconnect();
  }
  bench::Times unknown, unknownAdminPassword, wrong;
  refusedLogin(file, "nobody", "wrong-password");  // warm the file cache and libsodium
  for (int r = 0; r < options.rounds; ++r) {
    unknown.keepBest(refusedLogin(file, "nobody", "wrong-password"));
    unknownAdminPassword.keepBest(refusedLogin(file, "nobody", kAdminPassword));
    wrong.keepBest(refusedLogin(file, "uctovnik", "wrong-password"));
  }
  std::printf("refused logins, %d of each, alternating, best round\n", options.rounds);
  print("unknown user name:", unknown, wrong);
  print("unknown user name, the administrator's password:", unknownAdminPassword, wrong);
  print("wrong password of a user (baseline):", wrong, wrong);
  std::filesystem::remove_all(work);
  return 0;
}
