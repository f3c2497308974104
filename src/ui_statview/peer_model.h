// The peer table model built from the edge's answer: the six columns of
// text, plus what the window reads from a cell beyond its text.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QStandardItemModel>
#include <QStringList>

#include "netcat.h"
#include "peer_cells.h"
#include "peer_search.h"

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
// out on the UI thread: each row's rank in the sort column's order, worked
// out by the thread that built the table, and which rows the search shows,
// worked out off the UI thread (PeerSearch) from the cells' texts, which
// the table keeps shared for that. The proxy then sorts and filters 10,000
// rows without reading a cell. Another column's ranks are worked out when
// the proxy first sorts by it. Any change to the model drops all three
// (ranks are then worked out again from the cells; the proxy filters by
// reading them).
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

  // The cells' texts, row by row, for a search on another thread. Read
  // from the items (on the model's thread) when the table has changed
  // since it was built.
  std::shared_ptr<const PeerTexts> searchTexts() const;
  // Takes texts, which must be the table's as it stands, as its search
  // texts.
  void keepSearchTexts(std::shared_ptr<const PeerTexts> texts) { texts_ = std::move(texts); }
  // Records which rows the search shows (one entry per row, non-zero for
  // shown); the proxy keeps the pattern.
  void setSearchResult(std::vector<char> shown);
  // Whether a search result is recorded, and each row's.
  bool hasSearchResult() const { return searchKnown_; }
  bool shownBySearch(int row) const { return shown_[static_cast<std::size_t>(row)] != 0; }

  // How many peers were last seen at or after since (seconds since the
  // epoch): a search in the rows' times kept sorted, so the count costs no
  // pass over the table whenever the status line asks.
  int seenSince(qint64 since) const;
  // Takes seen, which must be the table's "last_seen" times as it stands
  // (rows with none left out), as the times that seenSince() counts.
  void keepSeenTimes(std::vector<qint64> seen);

 private:
  void forgetDerived();

  // Filled by column as needed, by the thread that owns the model.
  mutable std::array<std::vector<int>, kPeerColumns> ranks_;
  mutable std::shared_ptr<const PeerTexts> texts_;
  // Sorted; read from the items when the table has changed since it was built.
  mutable std::optional<std::vector<qint64>> seen_;
  bool searchKnown_ = false;
  std::vector<char> shown_;
};

QStringList peerHeaderLabels();

// The edge's peer list through client, each row turned into its cells as
// it arrives; throws netcat::Failure on any failure, a subscription instead
// of rows and a bad row (netcat::ProtocolError naming the first) included.
std::vector<PeerRow> readPeerTable(netcat::JsonUDP& client);

// A fresh model without parent: one row per peer, in reverse order of the
// answer, with the ranks of sortColumn (none for -1) and its texts kept
// for searching. Every row has been checked before any item exists, so a failure
// leaves nothing behind. Safe to call on any thread; the model belongs to
// the calling thread.
std::unique_ptr<PeerTableModel> buildPeerModel(const std::vector<PeerRow>& peers,
                                               int sortColumn = -1);

}  // namespace ui_statview
