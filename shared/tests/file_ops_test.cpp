/*
 * Checks fFileInUse against locks held by another process and by this one, and fDirSize against
 * small directory trees with known byte counts. The lock tests ask before and after the lock is
 * dropped, so the answer is shown to follow the lock and not the mere presence of the file.
 */
#include "shared/file_ops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/filelock.h"
#include "platform/tests/forked_holder.h"
#include "platform/tests/temp_dir.h"

namespace shared {
namespace {

namespace fs = std::filesystem;
using platform::testing::ForkedHolder;
using platform::testing::TempDir;

void writeBytes(const fs::path& p, std::size_t n) { std::ofstream(p) << std::string(n, 'x'); }

TEST(FileInUseTest, MissingOrFreeFileIsNotInUse) {
  TempDir dir;
  EXPECT_FALSE(fFileInUse(dir.path() / "bvcom.add"));
  writeBytes(dir.path() / "bvcom.add", 10);
  EXPECT_FALSE(fFileInUse(dir.path() / "bvcom.add"));
}

TEST(FileInUseTest, FileHeldByAnotherProcessIsInUse) {
  TempDir dir;
  const fs::path file = dir.path() / "bvcom.add";
  writeBytes(file, 10);
  const std::string path = file.string();
  // On Linux, flock locks and fcntl record locks do not see each other, so both kinds need a
  // holder; a probe that tried only one kind would miss the other.
  const struct {
    const char* name;
    std::function<bool()> take;
  } holders[] = {
      {"the engine's shared lock", [&] {
         // The descriptor has to stay open, since closing it would drop the lock.
         int fd = ::open(path.c_str(), O_RDONLY);
         return fd >= 0 && ::flock(fd, LOCK_SH) == 0;
       }},
      {"an exclusive lock", [&] {
         int fd = ::open(path.c_str(), O_RDWR);
         return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
       }},
      {"a record lock", [&] {
         int fd = ::open(path.c_str(), O_RDWR);
         struct flock fl {};
         // Start and whence are zero, so only the first byte is locked. A write lock needs a
         // descriptor open for writing.
         fl.l_type = F_WRLCK;
         fl.l_len = 1;
         return fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
       }},
  };
  for (const auto& h : holders) {
    SCOPED_TRACE(h.name);
    ForkedHolder child(h.take);
    // Without a lock really held, the next check would prove nothing.
    ASSERT_TRUE(child.holding());
    EXPECT_TRUE(fFileInUse(file));
    child.release();
    EXPECT_FALSE(fFileInUse(file));
  }
}

TEST(FileInUseTest, AnotherOpenInThisProcessMakesItInUse) {
  TempDir dir;
  const fs::path file = dir.path() / "bvicorok.add";
  writeBytes(file, 1);
  std::error_code ec;
  auto open = platform::FileLock::tryAcquire(file, platform::LockMode::Shared, ec);
  ASSERT_TRUE(open);
  EXPECT_TRUE(fFileInUse(file));
  open.reset();
  EXPECT_FALSE(fFileInUse(file));
}

TEST(DirSizeTest, SumsFilesAndSkipsDotDirectories) {
  TempDir dir;
  const fs::path root = dir.path() / "BRVN-D10";
  fs::create_directories(root / "COMMON");
  fs::create_directories(root / "12345678" / "ROK-2018");
  fs::create_directories(root / ".git" / "objects");
  writeBytes(root / "top.txt", 3);
  writeBytes(root / ".hidden", 5);  // files whose names begin with "." count
  writeBytes(root / "COMMON" / "bvcom.add", 100);
  writeBytes(root / "12345678" / "ROK-2018" / "bvicorok.add", 1000);
  writeBytes(root / ".git" / "objects" / "pack", 10000);
  // Following this link would lead back to the root and count the same files again.
  fs::create_directory_symlink(root, root / "12345678" / "loop");   // not followed
  fs::create_symlink(root / "top.txt", root / "COMMON" / "link.txt");  // counts as its target

  // 1111 bytes: the last 3 are link.txt, and the 10000 under .git are left out. Without recursion
  // only top.txt and .hidden remain, 8 bytes.
  EXPECT_EQ(fDirSize(root, true), 3 + 5 + 100 + 1000 + 3);
  EXPECT_EQ(fDirSize(root / "", true), 3 + 5 + 100 + 1000 + 3);  // with a trailing separator
  EXPECT_EQ(fDirSize(root, false), 3 + 5);
  EXPECT_EQ(fDirSize(root / ".git", true), 10000) << "only subdirectories are skipped";
  EXPECT_EQ(fDirSize(root / "missing", true), 0);
  EXPECT_EQ(fDirSize(root / "top.txt", true), 0) << "a file is no directory";
  fs::create_directory(root / "empty");
  EXPECT_EQ(fDirSize(root / "empty", true), 0);
}

TEST(DirSizeTest, SizesBeyondFourGigabytesAreCounted) {
  TempDir dir;
  const fs::path big = dir.path() / "sub" / "big.adt";
  fs::create_directories(big.parent_path());
  // resize_file needs an existing file, so an empty one is made first.
  std::ofstream(big).close();
  std::error_code ec;
  fs::resize_file(big, (std::uintmax_t{5} << 30) + 7, ec);  // sparse: takes no space
  if (ec) GTEST_SKIP() << "cannot make a sparse file here: " << ec.message();
  // 5 GiB + 7 does not fit in 32 bits; a sum cut to that size would give 1 GiB + 7.
  EXPECT_EQ(fDirSize(dir.path(), true), (std::int64_t{5} << 30) + 7);
}

}  // namespace
}  // namespace shared
