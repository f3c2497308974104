// The key store on Windows: the Credential Manager, reached directly. Its
// calls are local and quick, so they are made at once; their answers are
// delivered from the event loop, as the keychain's come elsewhere, so that
// callers see one order on every platform.
#include "key_store.h"

#include <string>

#include <QMetaObject>

#include "ui_statview/credentials.h"

namespace ui_statview {
namespace {

// The credential's name, as the Credential Manager lists it:
// "tolvexa-monitor/management-key" for the program's own service.
std::string targetOf(const QString& service) {
  return (service + QStringLiteral("/management-key")).toStdString();
}

}  // namespace

// The name Windows' own Control Panel gives it.
QString KeyStore::placeName() { return tr("Windows 凭据管理器"); }

void KeyStore::loadFromKeychain() {
  std::string secret;
  const credentials::Outcome outcome = credentials::read(targetOf(service_), secret);
  const QString key = QString::fromStdString(secret);
  secret.assign(secret.size(), '\0');
  QMetaObject::invokeMethod(
      this,
      [this, outcome, key] {
        setPlace(outcome == credentials::Outcome::unavailable ? Place::session : Place::keychain);
        if (outcome == credentials::Outcome::done) emit found(key);
      },
      Qt::QueuedConnection);
}

void KeyStore::saveToKeychain(const QString& key) {
  // No plain file in place of the Credential Manager: a password it
  // refuses lasts for the session.
  const std::string target = targetOf(service_);
  const credentials::Outcome outcome = key.isEmpty()
                                           ? credentials::remove(target)
                                           : credentials::write(target, key.toStdString());
  QMetaObject::invokeMethod(
      this,
      [this, outcome] {
        setPlace(outcome == credentials::Outcome::done ? Place::keychain : Place::session);
        emit saved();
      },
      Qt::QueuedConnection);
}

}  // namespace ui_statview
