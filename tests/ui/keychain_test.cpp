// The management password in the system's keychain: against a real one
// where it answers (the Credential Manager on Windows; on Linux a Secret
// Service that with_keyring.sh starts), and the session fallback where none
// does. Each test has a keychain entry of its own (ui_test_main.cpp).
#include <memory>
#include <optional>

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>

#include "ui_fixture.h"
#include "ui_statview/key_store.h"
#include "ui_statview/settings_dialog.h"

namespace ui_test {
namespace {

using ui_statview::KeyStore;
using ui_statview::SettingsDialog;
using ui_statview::Window;

// The password a request carries ("r 3:1:KEY edges"), or "-" for none.
std::string keyOf(const Request& r) {
  const std::string field = r.text.substr(2, r.text.find(' ', 2) - 2);
  const std::size_t at = field.find(":1:");
  return at == std::string::npos ? "-" : field.substr(at + 3);
}

// A stand-in edge, and windows started as the program starts them (with
// the remembered settings) on its port.
class KeychainTest : public ::testing::Test {
 protected:
  KeychainTest() { edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0)}); }

  // A window started with the remembered settings, once its keychain has
  // answered; key is the password given for the run.
  std::unique_ptr<Window> start(const std::optional<std::string>& key = std::nullopt) {
    ui_statview::WindowStart start;
    start.remembered = true;
    start.port = edge.client().port;
    start.key = key;
    auto w = std::make_unique<Window>(elsewhere, start);
    w->updateTimer->stop();
    KeyStore* keys = this->keys(*w);
    EXPECT_TRUE(QTest::qWaitFor([&] { return keys->place() != KeyStore::Place::unknown; }, 10000));
    return w;
  }

  static KeyStore* keys(Window& w) { return w.findChild<KeyStore*>(); }

  // Sets the password in the window's dialog, as a user does, and waits
  // until the keychain has answered.
  static void setKeyInDialog(Window& w, const QString& key) {
    w.show();
    w.settingsButton->click();
    auto* dialog = w.findChild<SettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    QSignalSpy saved(keys(w), &KeyStore::saved);
    dialog->keyEdit->setText(key);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    EXPECT_TRUE(saved.count() > 0 || saved.wait(10000));
  }

  // Where the password is really kept, in the platform's own word.
  static QString place() {
    return QSysInfo::productType() == QLatin1String("windows") ? QStringLiteral("Windows 凭据管理器")
                                                                : QStringLiteral("系统钥匙串");
  }

  static QString placeText(Window& w) {
    w.settingsButton->click();
    auto* dialog = w.findChild<SettingsDialog*>();
    const QString text = dialog ? dialog->keyPlaceLabel->text() : QString();
    if (dialog) dialog->reject();
    QCoreApplication::processEvents();
    return text;
  }

  // The password of the latest request.
  std::string lastKey() const {
    const std::vector<Request> requests = edge.requests();
    return requests.empty() ? "(no request)" : keyOf(requests.back());
  }

  Edge edge;
  // A client of no edge: the window reads the one it was started on.
  netcat::JsonUDP elsewhere{1};
};

// Where a keychain answers: the Credential Manager on Windows, a Secret
// Service elsewhere (on Linux, the tests reach one only through
// with_keyring.sh).
class Keychain : public KeychainTest {
 protected:
  void SetUp() override {
    KeyStore probe;
    probe.load();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return probe.place() != KeyStore::Place::unknown; }, 10000));
    if (probe.place() != KeyStore::Place::keychain) {
      GTEST_SKIP() << "no keychain answers here (on Linux, run through with_keyring.sh)";
    }
  }
};

TEST_F(Keychain, APasswordSetInTheDialogComesBackFromTheKeychainAtTheNextStart) {
  {
    auto w = start();
    EXPECT_EQ(keys(*w)->place(), KeyStore::Place::keychain);
    EXPECT_EQ(placeText(*w), "管理密码保存在" + place() + "中。");
    setKeyInDialog(*w, "s3cret");
    EXPECT_EQ(keys(*w)->place(), KeyStore::Place::keychain);
  }
  QFile file(settingsPath());
  if (file.open(QIODevice::ReadOnly)) {
    EXPECT_FALSE(file.readAll().contains("s3cret"));
  }

  // Started again: the first request carries the remembered password.
  {
    auto w = start();
    w->updateClientModel();
    EXPECT_EQ(lastKey(), "s3cret");
    // Cleared in the dialog: forgotten by the keychain too.
    setKeyInDialog(*w, "");
  }
  auto w = start();
  w->updateClientModel();
  EXPECT_EQ(lastKey(), "-");
}

// The password given for the run (-k, TOLVEXA_KEY) wins over the remembered
// one.
TEST_F(Keychain, TheGivenPasswordWins) {
  {
    auto w = start();
    setKeyInDialog(*w, "remembered");
  }
  auto w = start("given");
  w->updateClientModel();
  EXPECT_EQ(lastKey(), "given");
}

// No keychain answers: the password lasts for the session, and the dialog
// says so.
class KeychainFallback : public KeychainTest {
 protected:
  KeychainFallback() { KeyStore::setService(QString()); }
};

TEST_F(KeychainFallback, ThePasswordLastsForTheSessionAndTheDialogSaysSo) {
  auto w = start();
  EXPECT_EQ(keys(*w)->place(), KeyStore::Place::session);
  EXPECT_EQ(placeText(*w), place() + "不可用：管理密码只在本次运行中有效，不会保存。");
  setKeyInDialog(*w, "s3cret");
  // The first request comes a refresh interval after the window opens; a
  // loaded machine may take far longer. Without it there is no key to read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return edge.requestCount() >= 1; }, 30000));
  EXPECT_EQ(keyOf(edge.requests().front()), "s3cret");
  EXPECT_EQ(keys(*w)->place(), KeyStore::Place::session);

  // Started again, nothing was remembered.
  w.reset();
  w = start();
  w->updateClientModel();
  EXPECT_EQ(lastKey(), "-");
}

}  // namespace
}  // namespace ui_test
