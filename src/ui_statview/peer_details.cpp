/*
 * Shows one peer's answer members in a dialog as name and value rows, built from the pairs the
 * caller passes in. valueText turns the known time members into local time with an age, and
 * bounded cuts every name and value to PeerDetails::kMaximumChars. A later showMembers refills the
 * rows and stamps the update time, peerGone only changes the status line, and the copy button puts
 * text() on the clipboard.
 */
#include "peer_details.h"

#include <QClipboard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "local_time_text.h"
#include "peer_cells.h"
#include "peer_proxy.h"

namespace ui_statview {
namespace {

// Members the edge sends as seconds since the epoch.
bool isTimeMember(const QString& name) {
  return name == QLatin1String("last_seen") || name == QLatin1String("last_p2p") ||
         name == QLatin1String("last_sent_query");
}

// A time as local time and its age; a value that is no usable time (0,
// null, text) as the edge sent it.
QString valueText(const QString& name, const QString& value) {
  if (!isTimeMember(name)) return value;
  bool number = false;
  const qint64 seconds = value.toLongLong(&number);
  // Non-numbers and values of zero or less stay as sent; lastSeenText refuses out-of-range seconds
  // with ProtocolError, which the catch below also turns back into the raw text.
  if (!number || seconds <= 0) return value;
  LocalTimeText times;
  QString local;
  try {
    local = lastSeenText(nlohmann::json(seconds), times);
  } catch (const netcat::ProtocolError&) {
    return value;
  }
  // For example, "1700000000" shows as its local "yyyy-MM-dd hh:mm:ss", followed by the age of now
  // minus those seconds in brackets.
  return QStringLiteral("%1 (%2)").arg(local, ageText(QDateTime::currentSecsSinceEpoch() - seconds));
}

QString bounded(const QString& text) {
  // For a text 5 characters over the limit, the first kMaximumChars characters show, followed by a
  // note that 5 more exist.
  if (text.size() <= PeerDetails::kMaximumChars) return text;
  return PeerDetails::tr("%1…（另有 %2 个字符）")
      .arg(text.left(PeerDetails::kMaximumChars))
      .arg(text.size() - PeerDetails::kMaximumChars);
}

}  // namespace

PeerDetails::PeerDetails(const QString& mac, const std::vector<std::pair<QString, QString>>& cells,
                         QWidget* parent)
    : QDialog(parent), mac_(mac) {
  setWindowTitle(tr("设备详情：%1").arg(bounded(mac)));
  members = new QTreeWidget(this);
  members->setRootIsDecorated(false);
  members->setHeaderLabels({tr("成员"), tr("值")});
  members->setSelectionMode(QAbstractItemView::ExtendedSelection);
  members->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  state = new QLabel(tr("其余成员随下一次刷新到来。"), this);
  state->setTextFormat(Qt::PlainText);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* copy = buttons->addButton(tr("全部复制"), QDialogButtonBox::ActionRole);
  connect(copy, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(text()); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(members);
  layout->addWidget(state);
  layout->addWidget(buttons);
  fill(cells);
  resize(520, 320);
}

void PeerDetails::fill(const std::vector<std::pair<QString, QString>>& rows) {
  // Clearing first makes each refresh replace the rows instead of adding to them.
  members->clear();
  for (const auto& [name, value] : rows) {
    // Plain item texts: a value that looks like markup shows as sent.
    auto* item = new QTreeWidgetItem(members, {bounded(name), bounded(valueText(name, value))});
    item->setToolTip(1, QString());
  }
}

void PeerDetails::showMembers(const std::vector<std::pair<QString, QString>>& rows) {
  fill(rows);
  LocalTimeText times;
  // The update time goes through LocalTimeText, so it reads like the table's times in any zone.
  state->setText(tr("更新于 %1").arg(times.format(QDateTime::currentMSecsSinceEpoch())));
}

void PeerDetails::peerGone() {
  state->setText(tr("该设备已不在边缘节点的列表中；显示的是最后所知的内容。"));
}

QString PeerDetails::text() const {
  QStringList lines;
  for (int i = 0; i < members->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = members->topLevelItem(i);
    // The copied text is what the rows show, already bounded and converted, not the raw values.
    lines << item->text(0) + QStringLiteral(": ") + item->text(1);
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace ui_statview
