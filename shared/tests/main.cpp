// The shared operations' tests need an application object for their windows.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // CTest lists the tests by running this program without the test environment; windows
  // are never meant for a screen here.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
