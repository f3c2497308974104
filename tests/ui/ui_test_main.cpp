// Test entry: a QApplication on the offscreen platform in a fixed time zone,
// so the binary also runs by hand the way ctest runs it.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // POSIX form (UTC+8, no daylight saving): needs no zone database.
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "CST-8");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
