// The peer table model built from the edge's answer: the six columns of
// text, plus what the window reads from a cell beyond its text.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <QRegExp>
#include <QStandardItemModel>
#include <QStringList>

#include "netcat.h"
#include "peer_cells.h"

namespace ui_statview {

// Column 5 items hold the peer's "last_seen" here, in whole seconds since
// the epoch (absent when the edge sent null), for the age in the tooltip.
constexpr int kLastSeenRole = Qt::UserRole + 1;

// The item type of a fetched table's cells (see buildPeerModel).
constexpr int kPeerItemType = QStandardItem::UserType + 1;

// Columns the window reads by meaning.
constexpr int kMacColumn = 2;
constexpr int kIpColumn = 3;
constexpr int kSockaddrColumn = 4;
constexpr int kLastSeenColumn = 5;

// The peer table: standard items, plus what the proxy would otherwise work
// out on the UI thread, worked out by the thread that built the table: each
// row's rank in the sort column's order, and which rows a search pattern
// shows. The proxy then sorts and filters 10,000 rows without reading a
// cell. Another column's ranks are worked out when the proxy first sorts by
// it. Any change to the model drops both (ranks are then worked out again
// from the cells; the proxy filters by reading them).
class PeerTableModel : public QStandardItemModel {
  Q_OBJECT

 public:
  explicit PeerTableModel(QObject* parent = nullptr);

  // Every cell is read-only, whatever its item says: the next refresh
  // would throw an edit away. Held here rather than in each item's flags,
  // which would cost each of the table's items a second allocation.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return QStandardItemModel::flags(index) & ~Qt::ItemIsEditable;
  }
  // Each role as the cell's item gives it, also for the cells of a fetched
  // table, which hold their text in a member of their own.
  QMap<int, QVariant> itemData(const QModelIndex& index) const override;
  bool setItemData(const QModelIndex& index, const QMap<int, QVariant>& roles) override;

  // Ranks the rows now in the model by column (0 to 5; any other column is
  // ignored); rows whose cells sort as equal (CellKey) get the same rank.
  void computeSortRanks(int column) const;
  // The rank of row in column's order, ranking the column first if need be.
  int sortRank(int column, int row) const {
    if (ranks_[column].empty()) computeSortRanks(column);
    return ranks_[column][row];
  }

  // Notes which rows search shows: those with a cell whose text it matches
  // somewhere, as the proxy's filter on every column does.
  void computeSearch(const QRegExp& search);
  // Whether the rows shown for search are known, and then each row's.
  bool knowsSearch(const QRegExp& search) const { return searchKnown_ && search == search_; }
  bool shownBySearch(int row) const { return shown_[row]; }

 private:
  void forgetDerived();

  // Filled by column as needed, by the thread that owns the model.
  mutable std::array<std::vector<int>, kPeerColumns> ranks_;
  bool searchKnown_ = false;
  QRegExp search_;
  std::vector<bool> shown_;
};

QStringList peerHeaderLabels();

// The edge's peer list through client, each row turned into its cells as
// it arrives; throws netcat::Failure on any failure, a subscription instead
// of rows and a bad row (netcat::ProtocolError naming the first) included.
std::vector<PeerRow> readPeerTable(netcat::JsonUDP& client);

// A fresh model without parent: one row per peer, in reverse order of the
// answer, with the ranks of sortColumn (none for -1) and the rows search
// shows. Every row has been checked before any item exists, so a failure
// leaves nothing behind. Safe to call on any thread; the model belongs to
// the calling thread.
std::unique_ptr<PeerTableModel> buildPeerModel(const std::vector<PeerRow>& peers,
                                               const QRegExp& search = QRegExp(),
                                               int sortColumn = -1);

}  // namespace ui_statview
