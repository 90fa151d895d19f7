/*
 * Checks how drive letters are mapped to directories and how a drive is judged to be fixed. The
 * mount tests feed in literal mount tables and a small device tree, so they do not depend on the
 * machine's own disks. The DriveMap tests build a root with a few letter directories and replace
 * the check for fixed drives by a set of names. Only the last two tests look at the real system.
 */
#include "platform/drives.h"

#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "platform/executable.h"
#include "platform/mounts.h"
#include "platform/tests/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(MountInfoTest, ParsesFieldsEscapesAndOptionalTags) {
  // The lines carry one, none and two tags before the lone "-", so the fields after it cannot be
  // found by a fixed position. "\040" is the octal escape for a space. The garbage line is skipped
  // without stopping the parse, which leaves four mounts of five lines.
  const auto mounts = parseMountInfo(
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 0:45 / /mnt/my\\040disk rw - fuse.sshfs user@host:/home rw\n"
      "31 22 0:46 /x /mnt/d rw master:2 shared:3 - nfs4 server:/export rw\n"
      "garbage line\n"
      "32 22 8:17 / /mnt/e rw - vfat /dev/sdb1 rw\n");
  ASSERT_EQ(mounts.size(), 4u);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].fileSystemType, "ext4");
  EXPECT_EQ(mounts[0].source, "/dev/sda1");
  EXPECT_EQ(mounts[0].deviceMajor, 8u);
  EXPECT_EQ(mounts[0].deviceMinor, 1u);
  EXPECT_EQ(mounts[1].mountPoint, "/mnt/my disk");
  EXPECT_EQ(mounts[2].fileSystemType, "nfs4");
  EXPECT_EQ(mounts[3].deviceMinor, 17u);

  EXPECT_EQ(mountHolding(mounts, "/mnt/d/data/x.dbf")->fileSystemType, "nfs4");
  EXPECT_EQ(mountHolding(mounts, "/mnt/d")->fileSystemType, "nfs4");
  // "/mnt/dd" begins with the text "/mnt/d" but is a different directory, so the path falls back
  // to the mount at "/". A plain comparison of text prefixes would say nfs4.
  EXPECT_EQ(mountHolding(mounts, "/mnt/dd/x")->fileSystemType, "ext4");
  EXPECT_EQ(mountHolding(mounts, "/mnt/my disk/f")->fileSystemType, "fuse.sshfs");
}

TEST(MountInfoTest, NetworkTypesAreKnown) {
  for (const char* t : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs"}) EXPECT_TRUE(isNetworkFileSystemType(t)) << t;
  for (const char* t : {"ext4", "xfs", "btrfs", "vfat", "tmpfs", "overlay"}) EXPECT_FALSE(isNetworkFileSystemType(t)) << t;
}

// A miniature sysfs: one fixed SATA disk, one disk with the removable flag, one USB disk
// that claims to be fixed, an optical drive.
TEST(MountInfoTest, RemovableDevicesAreToldApartInSysfs) {
  testing::TempDir sys;
  // Lays out one device and links dev/block/<major:minor> to it, as sysfs does. For a partition
  // the link leads to a subdirectory such as sda/sda1, which has no "removable" file of its own,
  // so the flag has to be found in the disk's directory above.
  auto disk = [&](const std::string& devicePath, const std::string& removable,
                  const std::string& majorMinor, bool partition) {
    const fs::path dir = sys.path() / "devices" / devicePath;
    fs::create_directories(dir);
    std::ofstream(dir / "removable") << removable << "\n";
    fs::path target = dir;
    if (partition) {
      target = dir / (dir.filename().string() + "1");
      fs::create_directories(target);
      std::ofstream(target / "partition") << "1\n";
    }
    fs::create_directories(sys.path() / "dev" / "block");
    fs::create_symlink(target, sys.path() / "dev" / "block" / majorMinor);
  };
  disk("pci0/ata1/block/sda", "0", "8:1", true);
  disk("pci0/ata2/block/sdb", "1", "8:17", true);
  disk("pci0/usb1/1-1/block/sdc", "0", "8:33", true);
  disk("pci0/ata3/block/sr0", "0", "11:0", false);
  EXPECT_FALSE(isRemovableBlockDevice(8, 1, sys.path()));
  EXPECT_TRUE(isRemovableBlockDevice(8, 17, sys.path()));
  // The flag of this disk and of the next drive reads "0", yet both must count as removable. What
  // sets them apart from sda is "usb1" in the path of one, and the name sr0 with major number 11
  // of the other.
  EXPECT_TRUE(isRemovableBlockDevice(8, 33, sys.path()));
  EXPECT_TRUE(isRemovableBlockDevice(11, 0, sys.path()));
  EXPECT_FALSE(isRemovableBlockDevice(0, 45, sys.path()));  // no device: tmpfs and the like
}

class DriveMapTest : public ::testing::Test {
 protected:
  DriveMapTest() {
    for (const char* d : {"d", "e", "z"}) fs::create_directories(root_ / d);
    fs::create_directories(systemRoot_);
    fs::create_directories(root_ / "a");   // never a drive
    std::ofstream(root_ / "f") << "";      // a file is no drive
  }
  DriveMap map() const {
    DriveMap::Settings s;
    s.root = root_;
    s.fallbackForC = systemRoot_;
    // Stands in for the real check: a directory is fixed when its last name is in fixed_. The
    // lambda keeps `this`, so a map must not outlive the fixture.
    s.isFixed = [this](const fs::path& dir) { return fixed_.count(dir.filename().string()) > 0; };
    return DriveMap(s);
  }
  testing::TempDir dir_;
  // The members depend on their order: dir_ must be declared first, since root_ and systemRoot_
  // are built from it. "system" is in the set below because C: falls back to that directory.
  fs::path root_ = dir_.path() / "mnt";
  fs::path systemRoot_ = dir_.path() / "system";
  std::set<std::string> fixed_ = {"d", "z", "system"};
};

TEST_F(DriveMapTest, LettersMapToDirectoriesUnderTheRoot) {
  const auto m = map();
  EXPECT_EQ(m.presentDrives(), (std::vector<char>{'C', 'D', 'E', 'Z'}));
  EXPECT_EQ(m.directoryOf('d'), root_ / "d");
  EXPECT_EQ(m.directoryOf('D'), root_ / "d");
  EXPECT_EQ(m.directoryOf('C'), systemRoot_);  // no <root>/c: the fallback
  // A has a directory but is excluded, F is a plain file, G does not exist, and the last two are
  // no letters.
  for (char absent : {'A', 'B', 'F', 'G', '1', '\0'}) EXPECT_FALSE(m.directoryOf(absent)) << absent;

  // The map was made before this directory existed, so it must look at the disk on each call, and
  // a real <root>/c goes before the fallback.
  fs::create_directories(root_ / "c");
  EXPECT_EQ(m.directoryOf('C'), root_ / "c");
}

TEST_F(DriveMapTest, OnlyPresentDrivesPassingTheCheckAreFixed) {
  const auto m = map();
  EXPECT_TRUE(m.isFixed('C'));
  EXPECT_TRUE(m.isFixed('D'));
  EXPECT_FALSE(m.isFixed('E'));  // present, but removable or remote by the check
  EXPECT_TRUE(m.isFixed('Z'));
  EXPECT_FALSE(m.isFixed('A'));  // <root>/a exists but A: is never a drive
  EXPECT_FALSE(m.isFixed('Y'));
}

TEST_F(DriveMapTest, DriveHoldingAPathIsTheDeepestDriveDirectory) {
  const auto m = map();
  fs::create_directories(root_ / "d" / "TRIVAX" / "BRVN2018" / "BIN");
  // The last part of this path was never created; a path need not exist to be placed on a drive.
  EXPECT_EQ(m.driveHolding(root_ / "d" / "TRIVAX" / "BRVN2018" / "BIN" / "brvidx10"), 'D');
  EXPECT_EQ(m.driveHolding(root_ / "d"), 'D');
  // The ".." is resolved first: e/../z/x is z/x, so the answer is Z and not E.
  EXPECT_EQ(m.driveHolding(root_ / "e" / ".." / "z" / "x"), 'Z');
  EXPECT_EQ(m.driveHolding(systemRoot_ / "opt" / "x"), 'C');
  EXPECT_FALSE(m.driveHolding(dir_.path() / "elsewhere"));
  EXPECT_FALSE(m.driveHolding(root_ / "dd" / "x"));
}

TEST(DriveMapSystemTest, EverythingOutsideMntIsOnDriveCWhenThereIsNoMntC) {
  if (fs::exists("/mnt/c")) GTEST_SKIP() << "this machine has a /mnt/c";
  const DriveMap m;
  EXPECT_EQ(m.directoryOf('C'), fs::path("/"));
  EXPECT_EQ(m.programDrive(), 'C');
  EXPECT_TRUE(m.isFixed('C')) << "the root file system of a build machine is local";
}

TEST(ExecutableTest, PathOfTheRunningProgramIsThisTestBinary) {
  const auto exe = currentExecutablePath();
  EXPECT_TRUE(exe.is_absolute());
  EXPECT_EQ(exe.filename(), "brv_platform_tests");
}

}  // namespace
}  // namespace platform
