#include "peer_proxy.h"

#include <QDateTime>

#include "netcat/address_order.h"
#include "peer_model.h"

namespace ui_statview {

// The library's rule, which the tool's --orderby follows too.
std::optional<quint64> ipSortKey(const QString& text) {
  return netcat::ip4addr_sort_key(text.toStdString());
}

std::optional<quint64> sockaddrSortKey(const QString& text) {
  return netcat::sockaddr_sort_key(text.toStdString());
}

CellKey::CellKey(int column, const QString& cellText) : text(cellText) {
  if (column == kIpColumn) address = ipSortKey(text);
  if (column == kSockaddrColumn) address = sockaddrSortKey(text);
}

bool CellKey::operator<(const CellKey& other) const {
  if (address && other.address) return *address < *other.address;
  if (address || other.address) return address.has_value();
  return QString::compare(text, other.text, Qt::CaseSensitive) < 0;
}

QString ageText(qint64 seconds) {
  struct Unit {
    qint64 seconds;
    const char16_t* name;
  };
  static const Unit units[] = {{86400, u"天"}, {3600, u"小时"}, {60, u"分钟"}, {1, u"秒"}};
  // A time ahead of ours is told as how far ahead it is, never as an age.
  const bool future = seconds < 0;
  const quint64 magnitude = future ? 0 - static_cast<quint64>(seconds) : static_cast<quint64>(seconds);
  const Unit* unit = &units[3];
  for (const Unit& u : units) {
    if (magnitude >= static_cast<quint64>(u.seconds)) {
      unit = &u;
      break;
    }
  }
  return QStringLiteral("%1 %2%3")
      .arg(magnitude / static_cast<quint64>(unit->seconds))
      .arg(QString::fromUtf16(unit->name), future ? QStringLiteral("后") : QStringLiteral("前"));
}

QVariant PeerProxy::data(const QModelIndex& index, int role) const {
  if (role == Qt::ToolTipRole && index.column() == kLastSeenColumn) {
    const QVariant lastSeen = QSortFilterProxyModel::data(index, kLastSeenRole);
    if (!lastSeen.isValid()) return {};
    return ageText(QDateTime::currentSecsSinceEpoch() - lastSeen.toLongLong());
  }
  return QSortFilterProxyModel::data(index, role);
}

bool PeerProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  // The window records the rows of its search in the table, worked out off
  // the UI thread, before it sets the pattern here; until a newer result is
  // recorded the table shows the rows of the last one.
  const auto* table = qobject_cast<const PeerTableModel*>(sourceModel());
  if (table != nullptr && table->hasSearchResult()) return table->shownBySearch(sourceRow);
  return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

bool PeerProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const int column = left.column();
  // The ranks follow the window's settings: display text, case-sensitive,
  // not locale-aware.
  const bool windowSettings = sortRole() == Qt::DisplayRole &&
                              sortCaseSensitivity() == Qt::CaseSensitive && !isSortLocaleAware();
  const auto* table = qobject_cast<const PeerTableModel*>(sourceModel());
  if (windowSettings && table != nullptr && table->columnCount() == kPeerColumns) {
    return table->sortRank(column, left.row()) < table->sortRank(column, right.row());
  }
  if (!windowSettings) return QSortFilterProxyModel::lessThan(left, right);
  return CellKey(column, left.data().toString()) < CellKey(column, right.data().toString());
}

}  // namespace ui_statview
