// The settings dialog as a user drives it: the port, the password and the
// online threshold apply at once and are remembered (the password only in
// the keychain), under what the command line gives for a run.
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include "ui_fixture.h"
#include "ui_statview/key_store.h"
#include "ui_statview/settings_dialog.h"

namespace ui_test {
namespace {

using ui_statview::SettingsDialog;
using ui_statview::WindowStart;

class Settings : public ::testing::Test {
 protected:
  static WindowStart remembered() {
    WindowStart start;
    start.remembered = true;
    return start;
  }

  // Opens the dialog with its shortcut, as a user does.
  static SettingsDialog* openDialog(ui_statview::Window& w) {
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_Comma, Qt::ControlModifier);
    auto* dialog = w.findChild<SettingsDialog*>();
    EXPECT_NE(dialog, nullptr);
    if (dialog) {
      EXPECT_TRUE(dialog->isVisible());
    }
    return dialog;
  }

  static void clickOk(SettingsDialog* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
  }

  Edge edge;
  // A client of no edge: the window reads the one the dialog names.
  netcat::JsonUDP elsewhere{1};
};

TEST_F(Settings, APortSetInTheDialogAppliesAtOnceAndStaysForTheNextStart) {
  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0)});
  {
    ui_statview::Window w(elsewhere, remembered());
    w.updateTimer->stop();
    SettingsDialog* dialog = openDialog(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->portBox->value(), 5644) << "the default without remembered settings";
    dialog->portBox->setValue(edge.client().port);
    clickOk(dialog);
    // No restart and no tick: the rows come from the new port.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownColumn(w) == QStringList{"alpha"}; }, 5000));
  }
  QSettings file(settingsPath(), QSettings::IniFormat);
  EXPECT_EQ(file.value("edge/port").toInt(), edge.client().port);

  // Started again: the same port, with no dialog.
  ui_statview::Window again(elsewhere, remembered());
  again.updateTimer->stop();
  again.updateClientModel();
  EXPECT_EQ(shownColumn(again), QStringList{"alpha"});

  // The command line's port wins for its run, and is not remembered.
  Edge other;
  other.answerRows({peer("beta", "p2p", "10.0.0.2/24", 0)});
  WindowStart given = remembered();
  given.port = other.client().port;
  ui_statview::Window overridden(elsewhere, given);
  overridden.updateTimer->stop();
  overridden.updateClientModel();
  EXPECT_EQ(shownColumn(overridden), QStringList{"beta"});
  SettingsDialog* dialog = openDialog(overridden);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->portBox->value(), other.client().port);
  clickOk(dialog);  // confirmed unchanged
  EXPECT_EQ(QSettings(settingsPath(), QSettings::IniFormat).value("edge/port").toInt(),
            edge.client().port);
}

TEST_F(Settings, APasswordSetInTheDialogGoesWithTheNextRequestAndNeverToTheFile) {
  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0)});
  WindowStart start = remembered();
  start.port = edge.client().port;
  ui_statview::Window w(elsewhere, start);
  w.updateTimer->stop();
  SettingsDialog* dialog = openDialog(w);
  ASSERT_NE(dialog, nullptr);

  // A password the edge could never be sent is refused in the dialog.
  QTest::keyClicks(dialog->keyEdit, "pw verbose");
  clickOk(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->errorLabel->isVisible());

  dialog->keyEdit->clear();
  QTest::keyClicks(dialog->keyEdit, "s3cret");
  clickOk(dialog);
  EXPECT_TRUE(QTest::qWaitFor([&] { return edge.requestCount() == 1; }, 5000));
  EXPECT_EQ(edge.requests().front().text, "r 0:1:s3cret edges");
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownColumn(w) == QStringList{"alpha"}; }, 5000));

  QFile file(settingsPath());
  if (file.open(QIODevice::ReadOnly)) {
    EXPECT_FALSE(file.readAll().contains("s3cret"));
  }
}

// Remembered values a user (or an older version) left out of range read as
// the defaults.
TEST_F(Settings, ValuesOutOfRangeReadAsTheDefaults) {
  const struct {
    const char* port;
    const char* online;
    int expectedPort;
    int expectedOnline;
  } cases[] = {
      {"7000", "120", 7000, 120},
      {"0", "4", 5644, 60},
      {"65536", "9999999", 5644, 60},
      {"seven", "-1", 5644, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    {
      QSettings file(settingsPath(), QSettings::IniFormat);
      file.setValue("edge/port", c.port);
      file.setValue("window/online_seconds", c.online);
    }
    ui_statview::Window w(elsewhere, remembered());
    w.updateTimer->stop();
    SettingsDialog* dialog = openDialog(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->portBox->value(), c.expectedPort);
    EXPECT_EQ(dialog->onlineBox->value(), c.expectedOnline);
    dialog->reject();
  }
}

}  // namespace
}  // namespace ui_test
