// Test entry: a QApplication on the offscreen platform in a fixed time zone,
// so the binary also runs by hand the way ctest runs it. The settings the
// window remembers go to a folder of the run's own, never to the user's
// (the monitors the tests start inherit it), and no test reaches the user's
// keychain: the session bus is one that with_keyring.sh started, or none.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // POSIX form (UTC+8, no daylight saving): needs no zone database.
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "CST-8");
  QTemporaryDir config;
  if (!config.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  if (!qEnvironmentVariableIsSet("TOLVEXA_TEST_KEYRING")) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tolvexa-tests-have-no-bus");
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
