/*
 * Builds a dialog with the port, password and online-threshold fields, a line saying where the
 * password is kept, and a red error line hidden until needed. Accepting first checks the password,
 * then emits applied(). A handler that calls saveFailed() during that emission keeps the dialog
 * open with the reason shown. The password-place line follows the key store's placeChanged signal
 * while the dialog lives.
 */
#include "settings_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "monitor_settings.h"
#include "netcat.h"

namespace ui_statview {

SettingsDialog::SettingsDialog(const SettingsValues& values, const KeyStore& keys, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tr("设置"));

  portBox = new QSpinBox(this);
  // Port 0 cannot be chosen, and neither can anything past 16 bits.
  portBox->setRange(1, 65535);
  portBox->setValue(values.port);
  portBox->setToolTip(tr("本机边缘节点的管理端口（默认 5644）"));

  keyEdit = new QLineEdit(values.key, this);
  keyEdit->setEchoMode(QLineEdit::Password);
  keyEdit->setPlaceholderText(tr("无"));

  keyPlaceLabel = new QLabel(this);
  keyPlaceLabel->setWordWrap(true);

  onlineBox = new QSpinBox(this);
  onlineBox->setRange(MonitorSettings::kMinOnlineSeconds, MonitorSettings::kMaxOnlineSeconds);
  onlineBox->setValue(values.onlineSeconds);
  onlineBox->setSuffix(tr(" 秒"));
  onlineBox->setToolTip(tr("最近活动时间在这段时间之内的客户端算作在线"));

  errorLabel = new QLabel(this);
  errorLabel->setWordWrap(true);
  // The reason names a file, whose name may look like markup.
  errorLabel->setTextFormat(Qt::PlainText);
  // A copy of the label's own palette, so only its text colour turns red.
  QPalette red = errorLabel->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  errorLabel->setPalette(red);
  errorLabel->hide();

  auto* form = new QFormLayout;
  form->addRow(tr("端口(&P)："), portBox);
  form->addRow(tr("管理密码(&K)："), keyEdit);
  // An empty label puts the password-place note in the field column, under the password.
  form->addRow(QString(), keyPlaceLabel);
  form->addRow(tr("在线阈值(&O)："), onlineBox);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(errorLabel);
  layout->addWidget(buttons);

  // Filled now for the current place; the connection below keeps it current.
  showKeyPlace(keys.place());
  connect(&keys, &KeyStore::placeChanged, this, &SettingsDialog::showKeyPlace);
}

SettingsValues SettingsDialog::values() const {
  return {portBox->value(), keyEdit->text(), onlineBox->value()};
}

void SettingsDialog::accept() {
  // A password the edge could never be sent (a blank would shift the
  // request's fields) is refused here, not at every refresh.
  if (!keyEdit->text().isEmpty()) {
    // An empty field means no password and is not checked; any other text that check_key refuses
    // throws netcat::Failure.
    try {
      netcat::check_key(keyEdit->text().toStdString());
    } catch (const netcat::Failure&) {
      errorLabel->setText(tr("管理密码不能含有空格或控制字符"));
      errorLabel->show();
      keyEdit->setFocus();
      return;
    }
  }
  // Cleared before each emission, so a failure on an earlier try does not hold this one open;
  // saveFailed() sets it again when the handler calls it.
  saveFailed_ = false;
  errorLabel->hide();
  emit applied(values());
  // The save failed: the dialog stays open, showing the reason.
  if (saveFailed_) return;
  QDialog::accept();
}

void SettingsDialog::saveFailed(const QString& reason) {
  saveFailed_ = true;
  errorLabel->setText(
      tr("设置已在本次运行中生效，但未能保存，下次启动时不会保留。按“确定”重试。\n%1").arg(reason));
  errorLabel->show();
  // Grown to hold the message, which would otherwise squeeze the fields.
  adjustSize();
}

void SettingsDialog::showKeyPlace(KeyStore::Place place) {
  switch (place) {
    case KeyStore::Place::keychain:
      keyPlaceLabel->setText(tr("管理密码保存在%1中。").arg(KeyStore::placeName()));
      break;
    case KeyStore::Place::session:
      keyPlaceLabel->setText(tr("%1不可用：管理密码只在本次运行中有效，不会保存。").arg(KeyStore::placeName()));
      break;
    case KeyStore::Place::unknown:
      keyPlaceLabel->setText(tr("正在连接%1…").arg(KeyStore::placeName()));
      break;
  }
}

}  // namespace ui_statview
