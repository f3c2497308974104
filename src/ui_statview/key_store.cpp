// The key store's part common to every platform: the service it asks and
// the answers where no keychain is asked.
#include "key_store.h"

#include <QMetaObject>

namespace ui_statview {
namespace {

QString& chosenService() {
  static QString service = QString::fromLatin1(KeyStore::kService);
  return service;
}

}  // namespace

void KeyStore::setService(const QString& service) { chosenService() = service; }

KeyStore::KeyStore(QObject* parent) : QObject(parent), service_(chosenService()) {}

// Without a keychain the answers come from the event loop too, as the
// keychain's do, so that callers see one order.
void KeyStore::load() {
  if (!service_.isEmpty()) {
    loadFromKeychain();
    return;
  }
  QMetaObject::invokeMethod(this, [this] { setPlace(Place::session); }, Qt::QueuedConnection);
}

void KeyStore::save(const QString& key) {
  if (!service_.isEmpty()) {
    saveToKeychain(key);
    return;
  }
  QMetaObject::invokeMethod(
      this,
      [this] {
        setPlace(Place::session);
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
