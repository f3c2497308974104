/*
 * Serves supernode rows as a flat, display-only table: setRows swaps the whole vector and the
 * reference time inside a model reset, and data() formats a cell only when the view asks for it,
 * counting ages from that stored time.
 */
#include "supernode_model.h"

namespace ui_statview {

SupernodeModel::SupernodeModel(QObject* parent) : QAbstractTableModel(parent) {}

void SupernodeModel::setRows(std::vector<SupernodeRow> rows, qint64 now) {
  // The reset brackets the swap so that views drop every index into the old rows before the vector
  // is replaced.
  beginResetModel();
  rows_ = std::move(rows);
  now_ = now;
  endResetModel();
}

int SupernodeModel::rowCount(const QModelIndex& parent) const {
  // A valid parent gets no rows, which keeps the table flat.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SupernodeModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant SupernodeModel::data(const QModelIndex& index, int role) const {
  // Only display text is served; a row past the end yields an empty QVariant rather than an
  // out-of-range read.
  if (role != Qt::DisplayRole || !index.isValid() ||
      index.row() >= static_cast<int>(rows_.size())) {
    return {};
  }
  const SupernodeRow& n = rows_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case kCurrent:
      return n.current ? SupernodeLine::tr("当前") : QString();
    case kAddress:
      return n.sockaddr;
    case kVersion:
      return n.version;
    case kMac:
      return n.macaddr;
    case kUptime:
      return uptimeText(n);
    case kLastSeen:
      // Ages count from now_, set with the rows, so all rows agree on the same instant.
      return lastSeenText(n, now_);
    default:
      return {};
  }
}

QVariant SupernodeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kCurrent:
      // The current-marker column has no heading of its own.
      return QString();
    case kAddress:
      return SupernodeLine::tr("地址");
    case kVersion:
      return SupernodeLine::tr("版本");
    case kMac:
      return SupernodeLine::tr("mac地址");
    case kUptime:
      return SupernodeLine::tr("已运行");
    case kLastSeen:
      return SupernodeLine::tr("最近活动");
    default:
      return {};
  }
}

}  // namespace ui_statview
