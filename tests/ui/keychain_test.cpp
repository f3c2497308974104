// The management password in the system's keychain: against a real Secret
// Service where the tests can start one (with_keyring.sh), and the session
// fallback where none answers.
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>

#include "ui_fixture.h"
#include "ui_statview/key_store.h"
#include "ui_statview/settings_dialog.h"

namespace ui_test {
namespace {

using ui_statview::KeyStore;
using ui_statview::SettingsDialog;

ui_statview::WindowStart rememberedAt(int port) {
  ui_statview::WindowStart start;
  start.remembered = true;
  start.port = port;
  return start;
}

// Sets the password in the window's dialog, as a user does, and waits
// until the keychain has answered.
SettingsDialog* setKeyInDialog(ui_statview::Window& w, const QString& key) {
  w.show();
  w.settingsButton->click();
  auto* dialog = w.findChild<SettingsDialog*>();
  EXPECT_NE(dialog, nullptr);
  if (dialog == nullptr) return nullptr;
  auto* keys = w.findChild<KeyStore*>();
  QSignalSpy saved(keys, &KeyStore::saved);
  dialog->keyEdit->setText(key);
  QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                    Qt::LeftButton);
  EXPECT_TRUE(saved.count() > 0 || saved.wait(10000));
  return dialog;
}

QString placeText(ui_statview::Window& w) {
  w.settingsButton->click();
  auto* dialog = w.findChild<SettingsDialog*>();
  const QString text = dialog ? dialog->keyPlaceLabel->text() : QString();
  if (dialog) dialog->reject();
  QCoreApplication::processEvents();
  return text;
}

// The password a request carries ("r 3:1:KEY edges"), or "-" for none.
std::string keyOf(const Request& r) {
  const std::string field = r.text.substr(2, r.text.find(' ', 2) - 2);
  const std::size_t at = field.find(":1:");
  return at == std::string::npos ? "-" : field.substr(at + 3);
}

bool keyringRunning() { return qEnvironmentVariableIsSet("TOLVEXA_TEST_KEYRING"); }

TEST(Keychain, APasswordSetInTheDialogComesBackFromTheKeychainAtTheNextStart) {
  if (!keyringRunning()) GTEST_SKIP() << "run through with_keyring.sh";
  Edge edge;
  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0)});
  netcat::JsonUDP elsewhere(1);
  {
    ui_statview::Window w(elsewhere, rememberedAt(edge.client().port));
    w.updateTimer->stop();
    auto* keys = w.findChild<KeyStore*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys->place() != KeyStore::Place::unknown; }, 10000));
    EXPECT_EQ(keys->place(), KeyStore::Place::keychain);
    EXPECT_EQ(placeText(w), "管理密码保存在系统钥匙串中。");
    setKeyInDialog(w, "s3cret");
    EXPECT_EQ(keys->place(), KeyStore::Place::keychain);
  }
  QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
             "/Tolvexa/tolvexa-monitor.conf");
  if (file.open(QIODevice::ReadOnly)) {
    EXPECT_FALSE(file.readAll().contains("s3cret"));
  }

  // Started again: the first request carries the remembered password.
  {
    ui_statview::Window w(elsewhere, rememberedAt(edge.client().port));
    w.updateTimer->stop();
    auto* keys = w.findChild<KeyStore*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys->place() != KeyStore::Place::unknown; }, 10000));
    w.updateClientModel();
    ASSERT_GE(edge.requestCount(), 1u);
    EXPECT_EQ(keyOf(edge.requests().back()), "s3cret");

    // Cleared in the dialog: forgotten by the keychain too.
    setKeyInDialog(w, "");
  }
  ui_statview::Window w(elsewhere, rememberedAt(edge.client().port));
  w.updateTimer->stop();
  auto* keys = w.findChild<KeyStore*>();
  ASSERT_TRUE(QTest::qWaitFor([&] { return keys->place() != KeyStore::Place::unknown; }, 10000));
  w.updateClientModel();
  EXPECT_EQ(keyOf(edge.requests().back()), "-");
}

// The command line's password wins over the remembered one for its run.
TEST(Keychain, TheGivenPasswordWins) {
  if (!keyringRunning()) GTEST_SKIP() << "run through with_keyring.sh";
  Edge edge;
  edge.answerRows({});
  netcat::JsonUDP elsewhere(1);
  {
    ui_statview::Window w(elsewhere, rememberedAt(edge.client().port));
    w.updateTimer->stop();
    setKeyInDialog(w, "remembered");
  }
  ui_statview::WindowStart start = rememberedAt(edge.client().port);
  start.key = "given";
  ui_statview::Window w(elsewhere, start);
  w.updateTimer->stop();
  auto* keys = w.findChild<KeyStore*>();
  ASSERT_TRUE(QTest::qWaitFor([&] { return keys->place() != KeyStore::Place::unknown; }, 10000));
  w.updateClientModel();
  EXPECT_EQ(keyOf(edge.requests().back()), "given");
  setKeyInDialog(w, "");
}

// No keychain answers (the tests' own environment points the session bus
// nowhere): the password lasts for the session, and the dialog says so.
TEST(KeychainFallback, ThePasswordLastsForTheSessionAndTheDialogSaysSo) {
  if (keyringRunning()) GTEST_SKIP() << "a keychain runs";
  Edge edge;
  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0)});
  netcat::JsonUDP elsewhere(1);
  ui_statview::Window w(elsewhere, rememberedAt(edge.client().port));
  w.updateTimer->stop();
  auto* keys = w.findChild<KeyStore*>();
  ASSERT_TRUE(QTest::qWaitFor([&] { return keys->place() != KeyStore::Place::unknown; }, 10000));
  EXPECT_EQ(keys->place(), KeyStore::Place::session);
  EXPECT_EQ(placeText(w), "系统钥匙串不可用：管理密码只在本次运行中有效，不会保存。");
  setKeyInDialog(w, "s3cret");
  EXPECT_TRUE(QTest::qWaitFor([&] { return edge.requestCount() >= 1; }, 5000));
  EXPECT_EQ(keyOf(edge.requests().front()), "s3cret");
  EXPECT_EQ(keys->place(), KeyStore::Place::session);
}

}  // namespace
}  // namespace ui_test
