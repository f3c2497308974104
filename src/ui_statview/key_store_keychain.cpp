// The key store over QtKeychain: the Secret Service (GNOME Keyring,
// KWallet) on Linux and other Unix desktops. No plain-file fallback: where no
// keychain answers, the password lasts for the session.
#include "key_store.h"

#include <qt5keychain/keychain.h>

namespace ui_statview {
namespace {

// The entry's name: a Secret Service item with these two attributes.
const QString kService = QStringLiteral("tolvexa-monitor");
const QString kEntry = QStringLiteral("management-key");

}  // namespace

KeyStore::KeyStore(QObject* parent) : QObject(parent) {}

// A job has no parent: the keychain's own callbacks may still reach it
// after the store is gone, so it lives until it has finished and then
// deletes itself (QtKeychain's auto-delete). Its connections to the store
// end with the store.
void KeyStore::load() {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setKey(kEntry);
  connect(job, &QKeychain::Job::finished, this, [this, job] {
    switch (job->error()) {
      case QKeychain::NoError:
        setPlace(Place::keychain);
        emit found(job->textData());
        break;
      case QKeychain::EntryNotFound:
        setPlace(Place::keychain);
        break;
      default:
        setPlace(Place::session);
        break;
    }
  });
  job->start();
}

void KeyStore::save(const QString& key) {
  QKeychain::Job* job;
  if (key.isEmpty()) {
    job = new QKeychain::DeletePasswordJob(kService);
  } else {
    auto* write = new QKeychain::WritePasswordJob(kService);
    write->setTextData(key);
    job = write;
  }
  job->setKey(kEntry);
  // Never a plain file in place of the keychain.
  job->setInsecureFallback(false);
  connect(job, &QKeychain::Job::finished, this, [this, job] {
    const bool kept = job->error() == QKeychain::NoError ||
                      (job->error() == QKeychain::EntryNotFound &&
                       qobject_cast<QKeychain::DeletePasswordJob*>(job) != nullptr);
    setPlace(kept ? Place::keychain : Place::session);
    emit saved();
  });
  job->start();
}

void KeyStore::setPlace(Place place) {
  if (place == place_) return;
  place_ = place;
  emit placeChanged(place);
}

}  // namespace ui_statview
