// The window's settings dialog: the edge's port, the management password
// and the online threshold. What it accepts applies at once.
#pragma once

#include <QDialog>
#include <QString>

#include "key_store.h"

class QLabel;
class QLineEdit;
class QSpinBox;

namespace ui_statview {

struct SettingsValues {
  int port = 5644;
  QString key;  // empty: no password
  int onlineSeconds = 60;
};

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Shows values; keys tells where a password would be remembered and
  // must outlive the dialog.
  SettingsDialog(const SettingsValues& values, const KeyStore& keys, QWidget* parent);

  SettingsValues values() const;

  // Public so that tests fill the dialog as a user does.
  QSpinBox* portBox;
  QLineEdit* keyEdit;
  QSpinBox* onlineBox;
  QLabel* keyPlaceLabel;
  QLabel* errorLabel;

  void accept() override;
  // Called while applied() is handled: the values apply for the run but
  // could not be remembered, for reason. The dialog stays open and says
  // so; a new confirmation tries again.
  void saveFailed(const QString& reason);

 signals:
  // The dialog's values were accepted; emitted before it closes.
  void applied(const SettingsValues& values);

 private:
  void showKeyPlace(KeyStore::Place place);

  bool saveFailed_ = false;
};

}  // namespace ui_statview
