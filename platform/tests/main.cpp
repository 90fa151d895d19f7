// Test runner of the platform services. Besides running the tests, the same program serves
// as the second process some tests need: started with "--child <role> ...", it plays that
// role instead (see child_roles.h).
#include <QApplication>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/tests/child_roles.h"

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
    return platform::testing::runChildRole(argc - 2, argv + 2);
  // CTest lists the tests by running this program without the test environment; windows
  // are never meant for a screen here.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
