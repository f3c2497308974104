// The settings dialog as a user drives it: the port, the password and the
// online threshold apply at once and are remembered (the password only in
// the keychain), under what the command line gives for a run; and the
// settings file as outside input, read and written whatever it holds.
#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include "ui_fixture.h"
#include "ui_statview/key_store.h"
#include "ui_statview/monitor_settings.h"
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

void writeFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int countLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Whatever a user, an older version or an attacker left in the file: each
// setting is taken only as the plain number it must be, anything else
// passed over for the default with one line on standard error. A value
// that QSettings would deserialize ("@Variant(...)" of a list of 2^31
// elements) aborted every start with std::bad_alloc.
TEST_F(Settings, EachSettingIsReadAsAPlainNumberOrPassedOverForItsDefault) {
  const struct {
    const char* text;
    int port;
    int online;
    int complaints;
  } cases[] = {
      {"[edge]\nport=7000\n[window]\nonline_seconds=120\n", 7000, 120, 0},
      {"[edge]\r\nport = 7001\r\n", 7001, 60, 0},
      {"[edge]\nport=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n", 5644, 60, 1},
      {"[window]\nonline_seconds=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x4\\x41\\x41\\x41)\n"
       "[edge]\nport=@ByteArray(7000)\n",
       5644, 60, 2},
      {"[edge]\nport=0\n[window]\nonline_seconds=4\n", 5644, 60, 2},
      {"[edge]\nport=65536\n[window]\nonline_seconds=604801\n", 5644, 60, 2},
      {"[edge]\nport=seven\n[window]\nonline_seconds=-1\n", 5644, 60, 2},
      {"[edge]\nport=0x1f\n[window]\nonline_seconds=\"90\"\n", 5644, 60, 2},
      // Keys of other sections and comments are no settings of ours.
      {"[General]\nport=7000\n[edge]\n; port=7002\nother=@Variant(\\0)\n", 5644, 60, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    writeFile(settingsPath(), c.text);
    std::unique_ptr<ui_statview::Window> w;
    const std::string err =
        captureStderr([&] { w = std::make_unique<ui_statview::Window>(elsewhere, remembered()); });
    w->updateTimer->stop();
    EXPECT_EQ(countLines(err), c.complaints) << err;
    if (c.complaints > 0) {
      EXPECT_NE(err.find(settingsPath().toStdString()), std::string::npos) << err;
    }
    SettingsDialog* dialog = openDialog(*w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->portBox->value(), c.port);
    EXPECT_EQ(dialog->onlineBox->value(), c.online);
    dialog->reject();
  }
}

// A file that cannot be read is said so on standard error, and the
// defaults apply. Tests may run as root, whom mode 000 does not stop: a
// folder in the file's place fails for every user, and mode 000 is tried
// where it does refuse.
TEST_F(Settings, AFileThatCannotBeReadIsSaidSo) {
  const QString path = settingsPath();
  {
    SCOPED_TRACE("a folder in the file's place");
    ASSERT_TRUE(QDir().mkpath(path));
    const std::string err = captureStderr([&] {
      ui_statview::MonitorSettings settings;
      EXPECT_EQ(settings.port(), 5644);
    });
    EXPECT_NE(err.find("is not a regular file"), std::string::npos) << err;
    EXPECT_EQ(countLines(err), 1) << err;
    QDir(path).removeRecursively();
  }
  writeFile(path, "[edge]\nport=7000\n");
  QFile::setPermissions(path, QFileDevice::Permissions());
  if (QFile(path).open(QIODevice::ReadOnly)) {
    std::cout << "note: mode 000 not tried: this user reads the file anyway\n";
  } else {
    SCOPED_TRACE("mode 000");
    const std::string err = captureStderr([&] {
      ui_statview::MonitorSettings settings;
      EXPECT_EQ(settings.port(), 5644);
    });
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
  }
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// What the dialog stores leaves every other line as it was, hostile ones
// included, and is read back as stored.
TEST_F(Settings, SavingKeepsTheOtherLinesAsTheyWere) {
  const QByteArray kept = "; the user's note\n[window]\nonline_seconds=@Variant(\\0)\n"
                          "colour=blue\n\n[edge]\nport=7000\nport=7001\n";
  writeFile(settingsPath(), kept);
  ui_statview::MonitorSettings settings;
  settings.setPort(7002);
  EXPECT_EQ(readFile(settingsPath()),
            "; the user's note\n[window]\nonline_seconds=@Variant(\\0)\ncolour=blue\n\n[edge]\n"
            "port=7002\n");
  settings.setOnlineSeconds(90);
  settings.setPort(7003);
  EXPECT_EQ(readFile(settingsPath()),
            "; the user's note\n[window]\nonline_seconds=90\ncolour=blue\n\n[edge]\nport=7003\n");
  ui_statview::MonitorSettings again;
  EXPECT_EQ(again.port(), 7003);
  EXPECT_EQ(again.onlineSeconds(), 90);
  // QSettings reads what was written.
  QSettings file(settingsPath(), QSettings::IniFormat);
  EXPECT_EQ(file.value("edge/port").toInt(), 7003);
  EXPECT_EQ(file.value("window/colour").toString(), "blue");

  QFile::remove(settingsPath());
  ui_statview::MonitorSettings fresh;
  fresh.setOnlineSeconds(30);
  EXPECT_EQ(readFile(settingsPath()), "[window]\nonline_seconds=30\n");
}

// A save that cannot be made within a short bound fails: the value still
// applies for the run, the dialog stays open and says so, standard error
// too, and a new confirmation once the obstacle is gone saves it. A lock
// folder froze the window for ever, a live lock of another host for 30 s,
// and a read-only file was reported as saved. As root, whom file modes do
// not stop, a folder in the file's place and a file in its folder's place
// fail as a read-only file does; mode 444 is tried where it refuses.
TEST_F(Settings, ASaveThatCannotBeMadeIsToldInTheDialog) {
  const QString path = settingsPath();
  const QString folder = QFileInfo(path).absolutePath();
  const QString lock = path + ".lock";
  const struct {
    const char* name;
    std::function<bool()> block;  // false: the obstacle does not stop this user
    std::function<void()> clear;
    const char* reason;
  } cases[] = {
      {"a lock folder", [&] { return QDir().mkpath(lock); }, [&] { QDir(lock).removeRecursively(); },
       "is locked by another program"},
      {"a live lock of another host",
       [&] {
         writeFile(lock, "4242\ntolvexa-monitor\nanother-host.invalid\n");
         return true;
       },
       [&] { QFile::remove(lock); }, "is locked by another program"},
      {"a folder in the file's place", [&] { return QDir().mkpath(path + "/x"); },
       [&] { QDir(path).removeRecursively(); }, "is not a regular file"},
      {"a file in its folder's place",
       [&] {
         QDir(folder).removeRecursively();
         writeFile(folder + ".tmp", "");
         return QFile::rename(folder + ".tmp", folder);
       },
       [&] { QFile::remove(folder); }, "its folder cannot be made"},
      {"a read-only file",
       [&] {
         writeFile(path, "[edge]\nport=7000\n");
         QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther);
         return !QFileInfo(path).isWritable();
       },
       [&] { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); },
       "cannot be written"},
  };
  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path);
    ui_statview::Window w(elsewhere, remembered());
    w.updateTimer->stop();
    if (!c.block()) {
      std::cout << "note: " << c.name << " not tried: this user writes the file anyway\n";
      c.clear();
      continue;
    }
    SettingsDialog* dialog = openDialog(w);
    ASSERT_NE(dialog, nullptr);
    dialog->portBox->setValue(edge.client().port);
    QElapsedTimer clock;
    clock.start();
    const std::string err = captureStderr([&] { clickOk(dialog); });
    EXPECT_LT(clock.elapsed(), 5000) << "the save waits a short bound at most";
    EXPECT_NE(err.find("not saved"), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->errorLabel->isVisible());
    EXPECT_TRUE(dialog->errorLabel->text().contains("未能保存")) << dialog->errorLabel->text().toStdString();
    EXPECT_TRUE(dialog->errorLabel->text().contains(c.reason)) << dialog->errorLabel->text().toStdString();
    // Applied for the run all the same.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownColumn(w) == QStringList{"alpha"}; }, 5000));

    c.clear();
    EXPECT_EQ(captureStderr([&] { clickOk(dialog); }), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 5000));
    EXPECT_EQ(ui_statview::MonitorSettings().port(), edge.client().port);
  }
}
}  // namespace
}  // namespace ui_test
