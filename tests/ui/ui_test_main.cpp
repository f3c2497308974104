// Test entry: a QApplication on the offscreen platform in a fixed time zone,
// so the binary also runs by hand the way ctest runs it. No test reaches the
// user's remembered settings or password, on any platform: each test's
// settings are an INI file in a folder of its own, and its password a
// keychain entry of its own, forgotten when the test ends. The monitors the
// tests start read the platform's own places: on Linux those are a folder
// of the run's own (XDG_CONFIG_HOME), and no session bus reaches the
// user's keychain there either, unless with_keyring.sh started one.
#include <memory>
#include <string_view>

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ui_statview/key_store.h"

namespace {

using ui_statview::KeyStore;

class PlacesOfEachTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    folder_ = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_->path());
    service_ = QStringLiteral("tolvexa-monitor-test/%1/%2.%3")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QString::fromUtf8(test.test_suite_name()))
                   .arg(QString::fromUtf8(test.name()));
    KeyStore::setService(service_);
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    // The test's own entry (whatever the test chose meanwhile). Forgetting
    // one never set is done at once, and so is a keychain that does not
    // answer.
    KeyStore::setService(service_);
    {
      KeyStore store;
      QSignalSpy saved(&store, &KeyStore::saved);
      store.save(QString());
      if (saved.isEmpty()) saved.wait(10000);
    }
    KeyStore::setService(QString());
    folder_.reset();
  }

  std::unique_ptr<QTemporaryDir> folder_;
  QString service_;
};

}  // namespace

int main(int argc, char** argv) {
  // Listing the cases, as ctest's discovery does at build time, runs none
  // and needs no application: without one, no platform plugin is loaded
  // outside the environment the cases run in.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--gtest_list_tests") {
      ::testing::InitGoogleTest(&argc, argv);
      return RUN_ALL_TESTS();
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // POSIX form (UTC+8, no daylight saving): needs no zone database.
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "CST-8");
  // A developer's own password must not reach the window or the monitors
  // under test; the cases that need one set it themselves.
  qunsetenv("TOLVEXA_KEY");
  QTemporaryDir config;
  if (!config.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  if (!qEnvironmentVariableIsSet("TOLVEXA_TEST_KEYRING")) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tolvexa-tests-have-no-bus");
  }
  QApplication app(argc, argv);
  QSettings::setDefaultFormat(QSettings::IniFormat);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new PlacesOfEachTest);
  return RUN_ALL_TESTS();
}
