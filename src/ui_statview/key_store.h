// Where the window remembers the management password: only in the system's
// keychain, never in a file. Where no keychain answers, the password lasts
// for the session and the settings dialog says so.
#pragma once

#include <QObject>
#include <QString>

namespace ui_statview {

class KeyStore : public QObject {
  Q_OBJECT

 public:
  enum class Place {
    unknown,   // the keychain has not answered yet
    keychain,  // remembered across runs
    session,   // no keychain: kept until the program ends
  };

  // The service the password is remembered under, for stores made from
  // now on: kService by default (a Secret Service item of that service; on
  // Windows the credential "<service>/management-key"). Tests name one of
  // their own, so that they never meet the user's password, or none (an
  // empty name): no keychain is asked, as where none answers.
  static constexpr const char* kService = "tolvexa-monitor";
  static void setService(const QString& service);

  explicit KeyStore(QObject* parent = nullptr);

  Place place() const { return place_; }

  // What the user's system calls the place the password is kept, as the
  // settings dialog names it: the Credential Manager on Windows, the
  // keychain elsewhere. Chosen by the platform's file.
  static QString placeName();

  // Asks the keychain for the remembered password: found() follows when
  // there is one. The answer also tells place().
  void load();
  // Remembers key, or forgets the remembered one when key is empty. A
  // keychain that fails turns place() to session.
  void save(const QString& key);

 signals:
  void found(const QString& key);
  void placeChanged(Place place);
  // The keychain has answered a save(), whatever its answer.
  void saved();

 private:
  // The platform's keychain (key_store_keychain.cpp, key_store_win.cpp),
  // asked for service_, which is not empty. Each answers from the event
  // loop, by setPlace() and the signals above.
  void loadFromKeychain();
  void saveToKeychain(const QString& key);
  void setPlace(Place place);

  const QString service_;
  Place place_ = Place::unknown;
};

}  // namespace ui_statview
