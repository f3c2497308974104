#include "peer_proxy.h"

#include <algorithm>
#include <limits>

#include <QDateTime>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QPalette>
#include <QPixmap>
#include <QTextDocument>

#include "netcat/address_order.h"
#include "peer_model.h"
#include "peer_search.h"
#include "readable_colour.h"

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
  // Whole phrases, so that a translation may order the number, the unit and
  // "ago" as its language does, and give the unit its plural forms.
  struct Unit {
    qint64 seconds;
    const char* ago;
    const char* ahead;
  };
  static const Unit units[] = {
      {86400, QT_TRANSLATE_N_NOOP("ui_statview::PeerProxy", "%n 天前"),
       QT_TRANSLATE_N_NOOP("ui_statview::PeerProxy", "%n 天后")},
      {3600, QT_TRANSLATE_N_NOOP("ui_statview::PeerProxy", "%n 小时前"),
       QT_TRANSLATE_N_NOOP("ui_statview::PeerProxy", "%n 小时后")},
      {60, QT_TRANSLATE_N_NOOP("ui_statview::PeerProxy", "%n 分钟前"),
       QT_TRANSLATE_N_NOOP("ui_statview::PeerProxy", "%n 分钟后")},
      {1, QT_TRANSLATE_N_NOOP("ui_statview::PeerProxy", "%n 秒前"),
       QT_TRANSLATE_N_NOOP("ui_statview::PeerProxy", "%n 秒后")},
  };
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
  // The count of days stays far below the limit for any time the edge may
  // send (years 1 to 9999); only a nonsensical age is cut to it.
  const quint64 count = magnitude / static_cast<quint64>(unit->seconds);
  const int n = static_cast<int>(std::min<quint64>(count, std::numeric_limits<int>::max()));
  return PeerProxy::tr(future ? unit->ahead : unit->ago, nullptr, n);
}

namespace {

// The online mark before a name: a filled dot, or (offline) a hollow ring,
// so that the two differ by shape for those who cannot tell the colours.
QIcon dot(const QColor& color, bool filled) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (filled) {
    painter.setPen(color.darker(130));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
  } else {
    painter.setPen(QPen(color, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(2, 2, 8, 8));
  }
  return QIcon(pixmap);
}

}  // namespace

bool isOnline(const std::optional<qint64>& lastSeen, qint64 now, int threshold) {
  return lastSeen && now - *lastSeen <= threshold;
}

void PeerProxy::setOnlineThreshold(int seconds) {
  if (seconds == threshold_) return;
  threshold_ = seconds;
  if (rowCount() > 0) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                     {Qt::DecorationRole, Qt::ForegroundRole, Qt::ToolTipRole});
  }
}

void PeerProxy::setStaleSince(std::optional<qint64> lastAnswer) {
  if (lastAnswer == staleSince_) return;
  // No cell's data changes: the window repaints the rows it greys.
  staleSince_ = lastAnswer;
}

std::optional<qint64> PeerProxy::lastSeen(const QModelIndex& index) const {
  const QVariant time = QSortFilterProxyModel::data(index.siblingAtColumn(kLastSeenColumn), kLastSeenRole);
  if (!time.isValid()) return std::nullopt;
  return time.toLongLong();
}

QVariant PeerProxy::data(const QModelIndex& index, int role) const {
  if (role == Qt::ToolTipRole && index.column() == kLastSeenColumn) {
    const QVariant lastSeen = QSortFilterProxyModel::data(index, kLastSeenRole);
    if (!lastSeen.isValid()) return {};
    return ageText(QDateTime::currentSecsSinceEpoch() - lastSeen.toLongLong());
  }
  const bool mark = (role == Qt::DecorationRole && index.column() == 0) ||
                    (role == Qt::ToolTipRole && index.column() == 0) ||
                    (role == Qt::AccessibleTextRole && index.column() == 0) ||
                    role == Qt::ForegroundRole;
  if (!mark || index.column() >= kPeerColumns) return QSortFilterProxyModel::data(index, role);
  const std::optional<qint64> seen = lastSeen(index);
  const qint64 now = staleSince_.value_or(QDateTime::currentSecsSinceEpoch());
  // A peer gone from the edge's answer is not online, whenever it was
  // last seen.
  const bool gone = QSortFilterProxyModel::data(index.siblingAtColumn(0), kMarkRole).toInt() ==
                    static_cast<int>(PeerMark::gone);
  const bool online = !gone && isOnline(seen, now, threshold_);
  switch (role) {
    case Qt::DecorationRole: {
      static const QIcon onlineDot = dot(QColor(0x2e, 0xa0, 0x43), true);
      // Mid grey: seen on light and dark backgrounds alike.
      static const QIcon offlineDot = dot(QColor(0x80, 0x80, 0x80), false);
      // The style's own greying of each, as a disabled widget's icon.
      static const QIcon staleOnlineDot(onlineDot.pixmap(12, QIcon::Disabled));
      static const QIcon staleOfflineDot(offlineDot.pixmap(12, QIcon::Disabled));
      if (staleSince_) return online ? staleOnlineDot : staleOfflineDot;
      return online ? onlineDot : offlineDot;
    }
    case Qt::ForegroundRole:
      // Online rows keep the view's own colour, so that a stale list still
      // greys them.
      if (online) return QSortFilterProxyModel::data(index, role);
      return mutedRowText(QGuiApplication::palette());
    case Qt::AccessibleTextRole: {
      // What a screen reader says for the name: the name and the state the
      // dot shows, "camera-01，离线，3 分钟前".
      const QString name = QSortFilterProxyModel::data(index, Qt::DisplayRole).toString();
      if (online) return PeerProxy::tr("%1，在线").arg(name);
      if (!seen) return PeerProxy::tr("%1，离线，没有最近活动时间").arg(name);
      return PeerProxy::tr("%1，离线，%2").arg(name, ageText(now - *seen));
    }
    default: {
      QString state;
      if (online) {
        state = PeerProxy::tr("在线");
      } else if (!seen) {
        state = PeerProxy::tr("离线（没有最近活动时间）");
      } else {
        state = PeerProxy::tr("离线：最近活动在 %1").arg(ageText(now - *seen));
      }
      // The whole name, which the column may cut, over its state. Made
      // rich text here, escaped, so that a name that looks like markup is
      // shown as the edge sent it, on lines that do not wrap.
      const QString name = QSortFilterProxyModel::data(index.siblingAtColumn(0), Qt::DisplayRole).toString();
      return Qt::convertFromPlainText(name + QLatin1Char('\n') + state, Qt::WhiteSpaceNoWrap);
    }
  }
}

void PeerProxy::setTable(PeerTableModel* table) {
  table_ = table;
  setSourceModel(table);
}

void PeerProxy::showAll() {
  filter_ = Filter::all;
  shown_ = {};
  hidden_ = {};
  rowSerials_ = {};
  rowShown_ = {};
  invalidate();
}

void PeerProxy::showNone() {
  filter_ = Filter::none;
  shown_ = {};
  hidden_ = {};
  rowSerials_ = {};
  rowShown_ = {};
  invalidate();
}

void PeerProxy::showMatches(const QRegularExpression& pattern, std::vector<quint32> shown,
                            std::vector<quint32> hidden, std::vector<quint32> rowSerials,
                            std::vector<char> rowShown) {
  filter_ = Filter::pattern;
  pattern_ = pattern;
  literal_ = literalOf(pattern);
  shown_ = std::move(shown);
  hidden_ = std::move(hidden);
  rowSerials_ = std::move(rowSerials);
  rowShown_ = std::move(rowShown);
  invalidate();
}

bool PeerProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (table_ == nullptr || sourceModel() != table_) {
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
  }
  switch (filter_) {
    case Filter::all:
      return true;
    case Filter::none:
      return false;
    case Filter::pattern:
      break;
  }
  const PeerRecord& r = table_->record(sourceRow);
  // The row where the search saw it, as after most refreshes; else by its
  // serial.
  const auto at = static_cast<std::size_t>(sourceRow);
  if (at < rowSerials_.size() && rowSerials_[at] == r.serial) return rowShown_[at] != 0;
  if (std::binary_search(shown_.begin(), shown_.end(), r.serial)) return true;
  if (std::binary_search(hidden_.begin(), hidden_.end(), r.serial)) return false;
  // Texts the search has not seen: a few rows that a refresh changed.
  for (const QString& cell : r.cells) {
    if (cellMatches(pattern_, literal_, cell)) return true;
  }
  return false;
}

bool PeerProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const int column = left.column();
  // The window's settings: display text, case-sensitive, not locale-aware.
  const bool windowSettings = sortRole() == Qt::DisplayRole &&
                              sortCaseSensitivity() == Qt::CaseSensitive && !isSortLocaleAware();
  if (!windowSettings) return QSortFilterProxyModel::lessThan(left, right);
  if (table_ != nullptr && left.model() == table_ && column < kPeerColumns) {
    const int order = table_->compare(column, left.row(), right.row());
    if (order != 0) return order < 0;
    // Equal keys show in the table's order (the last row of the answer on
    // top), in either direction, also for rows a refresh inserts among
    // them.
    return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
  }
  return CellKey(column, left.data().toString()) < CellKey(column, right.data().toString());
}

}  // namespace ui_statview
