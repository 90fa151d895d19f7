// Where the installation directory comes from: the command line, the program's own path, the
// user's and the system's settings, in that order, and what is said when none names one.
#include "shared/installation_directory.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/tests/temp_dir.h"

namespace shared {
namespace {

namespace fs = std::filesystem;
using platform::testing::TempDir;

// The comment line and the section header are part of the test: a reader has to get past them to
// the key.
void writeSettings(const fs::path& file, const std::string& directory) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "; written by hand\n[Installation]\nDirectory = " << directory << "\n";
}

// A small file system under a temporary root. `root` must stay the first member, because members
// are initialised in the order declared and the others use its path. Only the directories
// `installed` and `other` are created; the settings files do not exist until a test writes them.
struct Places {
  TempDir root;
  fs::path user = root.path() / "home/.config/brvn/settings.ini";
  fs::path system = root.path() / "etc/xdg/brvn/settings.ini";
  fs::path installed = root.path() / "srv/TRIVAX/BRVN2018";
  fs::path other = root.path() / "other/BRVN2018";
  fs::path program = root.path() / "usr/bin/brvimp10";
  Places() {
    fs::create_directories(installed);
    fs::create_directories(other);
  }
  // Hands over its own two settings files, so the settings of the machine running the tests play
  // no part. An empty `program_` stands for the default program, whose path under usr/bin names no
  // installation.
  InstallationDirectory find(const std::optional<fs::path>& given = std::nullopt,
                             const fs::path& program_ = {}) const {
    return findInstallationDirectory(program_.empty() ? program : program_, given,
                                     {user, system});
  }
};

TEST(InstallationDirectoryTest, ProgramPathIsCutAfterTheInstallationDirectoryName) {
  // The path is cut one character after the first "BRVN2018", normally the separator; when the
  // path ends with the name, a separator is added. In the third case that character is the "x",
  // and the later, exact directory name is not considered.
  EXPECT_EQ(installationRootInPath("/opt/TRIVAX/BRVN2018/BIN"), "/opt/TRIVAX/BRVN2018/");
  EXPECT_EQ(installationRootInPath("/opt/TRIVAX/BRVN2018"), "/opt/TRIVAX/BRVN2018/");
  EXPECT_EQ(installationRootInPath("/a/BRVN2018x/BRVN2018/b"), "/a/BRVN2018x");  // the first
  EXPECT_EQ(installationRootInPath("/opt/brvn2018/bin"), std::nullopt);  // exact case only
  EXPECT_EQ(installationRootInPath("/usr/bin"), std::nullopt);
}

TEST(InstallationDirectoryTest, SourcesAreTakenInOrder) {
  // Each step adds a stronger source and leaves the weaker ones in place, so every result shows
  // which one wins.
  Places places;
  writeSettings(places.system, places.other.string());
  EXPECT_EQ(places.find().directory, places.other) << "the system's setting";
  writeSettings(places.user, places.installed.string());
  EXPECT_EQ(places.find().directory, places.installed) << "the user's before the system's";
  // This directory is never created: the program's own path is taken from its text alone. The
  // result ends in a separator, and fs::path treats "a/" and "a" as different, so the expected
  // value needs it too.
  const fs::path inside = places.root.path() / "mnt/c/TRIVAX/BRVN2018/BIN/brvimp10";
  EXPECT_EQ(places.find(std::nullopt, inside).directory,
            places.root.path() / "mnt/c/TRIVAX/BRVN2018/")
      << "a program inside an installation before the settings";
  EXPECT_EQ(places.find(places.other, inside).directory, places.other)
      << "--install-dir before everything";
}

TEST(InstallationDirectoryTest, SettingsWithoutTheKeyAreSkipped) {
  Places places;
  fs::create_directories(places.user.parent_path());
  // The user's file exists but has no Directory key, so the search goes on to the system's file
  // instead of stopping with a problem.
  std::ofstream(places.user) << "[installation]\nother=1\n";
  writeSettings(places.system, places.installed.string());
  EXPECT_EQ(places.find().directory, places.installed);
}

TEST(InstallationDirectoryTest, NoneOrAWrongOneIsAProblemThatSaysWhere) {
  Places places;
  // Neither settings file exists yet, so the message has to name everything the user could set:
  // the option and both files.
  InstallationDirectory none = places.find();
  EXPECT_TRUE(none.directory.empty());
  EXPECT_NE(none.problem.find("--install-dir"), std::string::npos) << none.problem;
  EXPECT_NE(none.problem.find(places.user.string()), std::string::npos) << none.problem;
  EXPECT_NE(none.problem.find(places.system.string()), std::string::npos) << none.problem;

  // Never created, so naming it on the command line is a problem, and the message has to repeat
  // the path that was given.
  const fs::path missing = places.root.path() / "missing/BRVN2018";
  InstallationDirectory given = places.find(missing);
  EXPECT_TRUE(given.directory.empty());
  EXPECT_NE(given.problem.find(missing.string()), std::string::npos) << given.problem;

  // A wrong user's setting is reported, not passed over for the system's.
  writeSettings(places.system, places.installed.string());
  // Two kinds of wrong value: an absolute path that does not exist, and a relative one. The
  // system's file is valid in both rounds, so a silent fallback would show as a directory found.
  // The message must name both the file and the value in it.
  for (const std::string& wrong : {missing.string(), std::string("TRIVAX/BRVN2018")}) {
    writeSettings(places.user, wrong);
    InstallationDirectory set = places.find();
    EXPECT_TRUE(set.directory.empty()) << wrong;
    EXPECT_NE(set.problem.find(places.user.string()), std::string::npos) << set.problem;
    EXPECT_NE(set.problem.find(wrong), std::string::npos) << set.problem;
  }
}

TEST(InstallationDirectoryTest, SettingsFilesFollowTheXdgVariables) {
  // A null stands for a variable that is not set, which gives the defaults: .config under HOME,
  // and /etc/xdg. Relative paths are ignored: "relative" falls back to the default under HOME, and
  // of "rel:/c" only /c is left. The user's file comes first, then the system's in the order
  // listed.
  struct Case {
    const char* configHome;
    const char* configDirs;
    std::vector<fs::path> files;
  } cases[] = {
      {"/x/config", "/a:/b", {"/x/config/brvn/settings.ini", "/a/brvn/settings.ini",
                              "/b/brvn/settings.ini"}},
      {nullptr, nullptr, {"/home/u/.config/brvn/settings.ini", "/etc/xdg/brvn/settings.ini"}},
      {"relative", "rel:/c", {"/home/u/.config/brvn/settings.ini", "/c/brvn/settings.ini"}},
  };
  // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", "/home/u", 1);
  for (const Case& c : cases) {
    // setenv needs a string, so a null in the table has to remove the variable instead.
    c.configHome ? ::setenv("XDG_CONFIG_HOME", c.configHome, 1) : ::unsetenv("XDG_CONFIG_HOME");
    c.configDirs ? ::setenv("XDG_CONFIG_DIRS", c.configDirs, 1) : ::unsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(installationSettingsFiles(), c.files) << (c.configHome ? c.configHome : "unset");
  }
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_DIRS");
  ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace shared
