// The sort/filter proxy between the peer table and its view: address
// columns sort by value, and the last-seen cell's tooltip tells its age.
#pragma once

#include <optional>

#include <QSortFilterProxyModel>
#include <QString>
#include <QtGlobal>

namespace ui_statview {

// Sort keys of the address columns: "a.b.c.d/len" as address then prefix
// length, "a.b.c.d:port" as address then port (dotted decimal, each part
// in range). Any other text has no key.
std::optional<quint64> ipSortKey(const QString& text);
std::optional<quint64> sockaddrSortKey(const QString& text);

// Where a cell's text sorts in its column: address columns by their sort
// key, before every text without one; texts by their UTF-16 code units,
// case-sensitive (the proxy's settings). Equal keys are equal, whatever
// their texts, so a stable sort keeps such rows in model order.
struct CellKey {
  std::optional<quint64> address;
  QString text;

  CellKey(int column, const QString& text);
  bool operator<(const CellKey& other) const;
};

// "N 秒前", "N 分钟前", "N 小时前" or "N 天前": an age in its largest whole
// unit. A negative age (a time ahead of our clock, as a peer with a fast
// clock reports) reads "N 秒后", "N 分钟后" and so on instead.
QString ageText(qint64 seconds);

class PeerProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 protected:
  // The rows a PeerTableModel has recorded for the search; the base
  // class's test (on this thread) for any other table.
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  // As CellKey orders, from the ranks a PeerTableModel carries when it has
  // them (no cell is read then), else from the cells' texts.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

}  // namespace ui_statview
