// The remembered settings in the registry, where Windows keeps them: read
// without QSettings, which would deserialize a stored "@Variant(...)". Each
// run uses an organisation of its own, named after the process, and
// deletes it, so that the user's settings are never touched.
#include <windows.h>

#include <string>

#include <QCoreApplication>
#include <QSettings>

#include "ui_fixture.h"
#include "ui_statview/monitor_settings.h"

namespace ui_test {
namespace {

class SettingsRegistry : public ::testing::Test {
 protected:
  SettingsRegistry() {
    format_ = QSettings::defaultFormat();
    QSettings::setDefaultFormat(QSettings::NativeFormat);
  }
  ~SettingsRegistry() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str());
    QSettings::setDefaultFormat(format_);
  }

  void writeText(const wchar_t* section, const wchar_t* name, const std::wstring& text) {
    const std::wstring key = root + L"\\tolvexa-monitor\\" + section;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  void writeNumber(const wchar_t* section, const wchar_t* name, DWORD number) {
    const std::wstring key = root + L"\\tolvexa-monitor\\" + section;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &number,
                              sizeof number),
              ERROR_SUCCESS);
  }

  const QString organization =
      QStringLiteral("Tolvexa-test-%1").arg(QCoreApplication::applicationPid());
  const std::wstring root = L"Software\\" + organization.toStdWString();

 private:
  QSettings::Format format_;
};

TEST_F(SettingsRegistry, EachValueIsReadAsAPlainNumber) {
  writeText(L"edge", L"port", L"@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)");
  writeNumber(L"window", L"online_seconds", 120);
  std::string err = captureStderr([&] {
    ui_statview::MonitorSettings settings(organization);
    EXPECT_EQ(settings.port(), 5644);
    EXPECT_EQ(settings.onlineSeconds(), 120);
  });
  EXPECT_NE(err.find("[edge] port \"@Variant("), std::string::npos) << err;

  writeText(L"edge", L"port", L"7000");
  writeNumber(L"window", L"online_seconds", 4);
  err = captureStderr([&] {
    ui_statview::MonitorSettings settings(organization);
    EXPECT_EQ(settings.port(), 7000);
    EXPECT_EQ(settings.onlineSeconds(), 60);
  });
  EXPECT_NE(err.find("[window] online_seconds \"4\""), std::string::npos) << err;

  // What the window stores reads back the same way.
  ui_statview::MonitorSettings settings(organization);
  settings.setPort(7001);
  settings.setOnlineSeconds(90);
  ui_statview::MonitorSettings again(organization);
  EXPECT_EQ(again.port(), 7001);
  EXPECT_EQ(again.onlineSeconds(), 90);
}

}  // namespace
}  // namespace ui_test
