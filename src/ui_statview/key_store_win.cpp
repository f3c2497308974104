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

// The credential's name, as the Credential Manager lists it.
const std::string kTarget = "tolvexa-monitor/management-key";

}  // namespace

KeyStore::KeyStore(QObject* parent) : QObject(parent) {}

void KeyStore::load() {
  std::string secret;
  const credentials::Outcome outcome = credentials::read(kTarget, secret);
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

void KeyStore::save(const QString& key) {
  // No plain file in place of the Credential Manager: a password it
  // refuses lasts for the session.
  const credentials::Outcome outcome = key.isEmpty()
                                           ? credentials::remove(kTarget)
                                           : credentials::write(kTarget, key.toStdString());
  QMetaObject::invokeMethod(
      this,
      [this, outcome] {
        setPlace(outcome == credentials::Outcome::done ? Place::keychain : Place::session);
        emit saved();
      },
      Qt::QueuedConnection);
}

void KeyStore::setPlace(Place place) {
  if (place == place_) return;
  place_ = place;
  emit placeChanged(place);
}

}  // namespace ui_statview
