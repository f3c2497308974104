// The key store where the window reaches no keychain yet (Windows): the
// password lasts for the session, and the dialog says so.
#include "key_store.h"

namespace ui_statview {

KeyStore::KeyStore(QObject* parent) : QObject(parent) {}

void KeyStore::load() { setPlace(Place::session); }

void KeyStore::save(const QString&) {
  setPlace(Place::session);
  emit saved();
}

void KeyStore::setPlace(Place place) {
  if (place == place_) return;
  place_ = place;
  emit placeChanged(place);
}

}  // namespace ui_statview
