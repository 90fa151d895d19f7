/*
 * Checks that file locks exclude one another between separate opens of a file, and that
 * isFileLockedByOther notices locks however they were taken. Each test gets a fresh four-byte file
 * in its own temporary directory. Conflicts between FileLock objects are shown within one process;
 * the other kinds of lock are taken by a forked child, because a process never conflicts with its
 * own record locks.
 */
#include "platform/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/tests/forked_holder.h"
#include "platform/tests/temp_dir.h"
#include "platform/tests/unprivileged.h"

namespace platform {
namespace {

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.path() / "table.dbf";
    std::ofstream(file_) << "data";
  }
  testing::TempDir dir_;
  std::filesystem::path file_;
};

TEST_F(FileLockTest, SharedLocksCoexistAndExcludeAnExclusiveOne) {
  std::error_code ec;
  auto first = FileLock::tryAcquire(file_, LockMode::Shared, ec);
  ASSERT_TRUE(first) << ec.message();
  auto second = FileLock::tryAcquire(file_, LockMode::Shared, ec);
  ASSERT_TRUE(second) << ec.message();
  EXPECT_FALSE(FileLock::tryAcquire(file_, LockMode::Exclusive, ec));
  EXPECT_EQ(ec, std::errc::resource_unavailable_try_again);
  first.reset();
  second.reset();
  // Succeeds only because both shared locks are gone; resetting just one would not be enough.
  EXPECT_TRUE(FileLock::tryAcquire(file_, LockMode::Exclusive, ec)) << ec.message();
}

TEST_F(FileLockTest, ExclusiveLockExcludesEveryOtherOpen) {
  std::error_code ec;
  auto held = FileLock::tryAcquire(file_, LockMode::Exclusive, ec);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->mode(), LockMode::Exclusive);
  EXPECT_FALSE(FileLock::tryAcquire(file_, LockMode::Shared, ec));
  EXPECT_EQ(ec, std::errc::resource_unavailable_try_again);
  // "Other" means any other open of the file, so a lock held by this very process counts too.
  EXPECT_TRUE(isFileLockedByOther(file_));
}

TEST_F(FileLockTest, MovedLockStaysHeldUntilTheLastOwnerEnds) {
  std::error_code ec;
  auto held = FileLock::tryAcquire(file_, LockMode::Exclusive, ec);
  ASSERT_TRUE(held);
  FileLock moved = std::move(*held);
  // Destroys the moved-from object, which must no longer release the lock that `moved` now owns.
  held.reset();
  EXPECT_TRUE(isFileLockedByOther(file_));
  {
    FileLock sink = std::move(moved);
  }
  EXPECT_FALSE(isFileLockedByOther(file_));
}

TEST_F(FileLockTest, MissingFileCannotBeLockedAndIsNotInUse) {
  std::error_code ec;
  EXPECT_FALSE(FileLock::tryAcquire(dir_.path() / "none.dbf", LockMode::Shared, ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(isFileLockedByOther(dir_.path() / "none.dbf"));
}

TEST_F(FileLockTest, ReadOnlyFileCanStillBeLocked) {
  // Mode 0444 lets the other user read the file but not open it for writing, so even an exclusive
  // lock has to work through a read-only open. The test switches user because root is not bound by
  // these mode bits.
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  EXPECT_TRUE(testing::runAsUnprivilegedUser([&] {
    std::error_code ec;
    auto held = FileLock::tryAcquire(file_, LockMode::Exclusive, ec);
    return held && isFileLockedByOther(file_);
  }));
}

TEST_F(FileLockTest, UnlockedFileIsNotInUse) { EXPECT_FALSE(isFileLockedByOther(file_)); }

// Each kind of lock another process can hold, shared or exclusive, flock or record lock.
TEST_F(FileLockTest, LocksOfAnotherProcessAreSeen) {
  const std::string path = file_.string();
  struct Case {
    const char* name;
    std::function<bool()> take;
  } cases[] = {
      {"flock shared", [&] {
         // The descriptor is left open on purpose: closing it would drop the lock at once. The
         // child's exit releases it.
         int fd = ::open(path.c_str(), O_RDONLY);
         return fd >= 0 && ::flock(fd, LOCK_SH) == 0;
       }},
      {"flock exclusive", [&] {
         int fd = ::open(path.c_str(), O_RDWR);
         return fd >= 0 && ::flock(fd, LOCK_EX) == 0;
       }},
      {"fcntl read lock on one byte", [&] {
         int fd = ::open(path.c_str(), O_RDONLY);
         struct flock fl {};
         fl.l_type = F_RDLCK;
         // Locks only the third of the file's four bytes, so a check of the first byte alone would
         // miss it.
         fl.l_start = 2;
         fl.l_len = 1;
         return fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
       }},
      {"fcntl write lock far beyond the end", [&] {
         int fd = ::open(path.c_str(), O_RDWR);
         struct flock fl {};
         fl.l_type = F_WRLCK;
         // 0x40000000 is 1 GiB, far past the four bytes of data. Record locks may lie beyond the
         // end of a file, so the check has to cover the whole range and not just the file's size.
         fl.l_start = 0x40000000;
         fl.l_len = 1;
         return fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ForkedHolder child(c.take);
    ASSERT_TRUE(child.holding());
    EXPECT_TRUE(isFileLockedByOther(file_));
    // Waits for the child to end, so the lock is certainly gone when the next line looks.
    child.release();
    EXPECT_FALSE(isFileLockedByOther(file_));
  }
}

TEST_F(FileLockTest, AnotherProcessesSharedLockBlocksOnlyExclusive) {
  const std::string path = file_.string();
  testing::ForkedHolder child([&] {
    std::error_code ec;
    auto lock = FileLock::tryAcquire(path, LockMode::Shared, ec);
    if (!lock) return false;
    (void)lock->fd();
    // A local lock would be released as soon as the lambda returns, before the parent has tested
    // anything.
    static std::optional<FileLock> keep;  // the child keeps it until it exits
    keep = std::move(lock);
    return true;
  });
  ASSERT_TRUE(child.holding());
  std::error_code ec;
  // This lock is a temporary that ends with the statement, so the refusal on the next line is due
  // to the child's lock alone.
  EXPECT_TRUE(FileLock::tryAcquire(file_, LockMode::Shared, ec));
  EXPECT_FALSE(FileLock::tryAcquire(file_, LockMode::Exclusive, ec));
  EXPECT_EQ(ec, std::errc::resource_unavailable_try_again);
}

}  // namespace
}  // namespace platform
