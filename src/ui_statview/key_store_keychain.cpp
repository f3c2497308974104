// The key store over QtKeychain: the Secret Service (GNOME Keyring,
// KWallet) on Linux and other Unix desktops. No plain-file fallback: where no
// keychain answers, the password lasts for the session.
#include "key_store.h"

#include <qt5keychain/keychain.h>

namespace ui_statview {
namespace {

// The entry's name: a Secret Service item with two attributes, the service
// ("tolvexa-monitor" for the program's own) and this.
const QString kEntry = QStringLiteral("management-key");

}  // namespace

// GNOME Keyring, KWallet and the like, under one word.
QString KeyStore::placeName() { return tr("系统钥匙串"); }

// A job has no parent: the keychain's own callbacks may still reach it
// after the store is gone, so it lives until it has finished and then
// deletes itself (QtKeychain's auto-delete). Its connections to the store
// end with the store.
void KeyStore::loadFromKeychain() {
  auto* job = new QKeychain::ReadPasswordJob(service_);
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

void KeyStore::saveToKeychain(const QString& key) {
  QKeychain::Job* job;
  if (key.isEmpty()) {
    job = new QKeychain::DeletePasswordJob(service_);
  } else {
    auto* write = new QKeychain::WritePasswordJob(service_);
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

}  // namespace ui_statview
