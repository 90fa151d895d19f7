/*
 * Checks that the number before the first dot of a kernel release is taken as its major version,
 * and that unreadable, empty or null input gives 0.
 */
#include "platform/sysinfo.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SysInfoTest, MajorVersionOfAKernelRelease) {
  EXPECT_EQ(majorVersionOf("6.1.0-18-amd64"), 6);
  EXPECT_EQ(majorVersionOf("5.15.153.1-microsoft-standard-WSL2"), 5);
  EXPECT_EQ(majorVersionOf("10.0"), 10);
  EXPECT_EQ(majorVersionOf("x.1"), 0);
  EXPECT_EQ(majorVersionOf(""), 0);
  EXPECT_EQ(majorVersionOf(nullptr), 0);
  EXPECT_GE(kernelMajorVersion(), 3) << "no kernel this project runs on is older";
}

}  // namespace
}  // namespace platform
