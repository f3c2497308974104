#include "view_state.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <QAbstractProxyModel>
#include <QHash>
#include <QHeaderView>
#include <QItemSelection>
#include <QScrollBar>
#include <QSet>
#include <QTreeView>

#include "peer_model.h"

namespace ui_statview {

// Identities as keys of a hash; whether the MAC was shared is not part of
// the key.
static bool operator==(const PeerId& a, const PeerId& b) {
  return a.mac == b.mac && a.sockaddr == b.sockaddr && a.nth == b.nth;
}

static uint qHash(const PeerId& id, uint seed = 0) {
  return ::qHash(id.mac, seed) ^ ::qHash(id.sockaddr, seed) ^ ::qHash(id.nth, seed);
}

namespace {

// Starting widths of columns 0 to 4 in pixels; the last column stretches.
constexpr int kStartingWidths[] = {100, 80, 150, 150, 180};

QString cellText(const QAbstractItemModel& table, int row, int column) {
  return table.index(row, column).data().toString();
}

// The identities of the rows of table whose MAC is one of macs, by row.
// The model holds the answer's rows in reverse, so walking it from the
// bottom counts the rows that share an address in the answer's order.
QHash<int, PeerId> identify(const QAbstractItemModel& table, const QSet<QString>& macs) {
  QHash<int, PeerId> ids;
  QHash<QString, int> rowsPerMac;
  QHash<PeerId, int> rowsPerAddress;  // keyed with nth 0
  for (int r = table.rowCount(); r-- > 0;) {
    PeerId id{cellText(table, r, kMacColumn), QString(), 0, false};
    if (!macs.contains(id.mac)) continue;
    id.sockaddr = cellText(table, r, kSockaddrColumn);
    id.nth = rowsPerAddress[id]++;
    ++rowsPerMac[id.mac];
    ids.insert(r, id);
  }
  for (PeerId& id : ids) id.macShared = rowsPerMac.value(id.mac) > 1;
  return ids;
}

// Finds the rows of a new table that are the peers saved from the last.
// A peer whose MAC was its own in both tables is found by its MAC alone,
// so a changed socket address (a NAT's new mapping) keeps it; any other by
// all three parts of its identity.
class PeerFinder {
 public:
  PeerFinder(const QAbstractItemModel& table, const QSet<QString>& macs) {
    const QHash<int, PeerId> ids = identify(table, macs);
    for (auto it = ids.begin(); it != ids.end(); ++it) {
      if (!it->macShared) soleRowOfMac_.insert(it->mac, it.key());
      rowOf_.insert(*it, it.key());
    }
  }

  // The row of peer, or -1 when it is gone.
  int find(const PeerId& peer) const {
    if (!peer.macShared) {
      const auto sole = soleRowOfMac_.find(peer.mac);
      if (sole != soleRowOfMac_.end()) return *sole;
    }
    return rowOf_.value(peer, -1);
  }

 private:
  QHash<QString, int> soleRowOfMac_;
  QHash<PeerId, int> rowOf_;
};

const QAbstractProxyModel& proxyOf(const QTreeView& view) {
  return *qobject_cast<const QAbstractProxyModel*>(view.model());
}

}  // namespace

ViewState ViewState::save(const QTreeView& view) {
  ViewState s;
  const QHeaderView& header = *view.header();
  s.hadModel_ = header.count() > 0;
  if (!s.hadModel_) return s;

  const QAbstractProxyModel& proxy = proxyOf(view);
  const QAbstractItemModel& table = *proxy.sourceModel();
  std::vector<int> rows;
  for (const QModelIndex& i : view.selectionModel()->selectedRows()) {
    rows.push_back(proxy.mapToSource(i).row());
  }
  const QModelIndex current = view.currentIndex();
  const int currentRow = current.isValid() ? proxy.mapToSource(current).row() : -1;

  QSet<QString> macs;
  for (int r : rows) macs.insert(cellText(table, r, kMacColumn));
  if (currentRow >= 0) macs.insert(cellText(table, currentRow, kMacColumn));
  if (!macs.isEmpty()) {
    const QHash<int, PeerId> ids = identify(table, macs);
    for (int r : rows) s.selected_.append(ids.value(r));
    if (currentRow >= 0) {
      s.hasCurrent_ = true;
      s.current_ = ids.value(currentRow);
      s.currentColumn_ = current.column();
    }
  }
  s.verticalScroll_ = view.verticalScrollBar()->value();
  s.horizontalScroll_ = view.horizontalScrollBar()->value();
  return s;
}

void ViewState::restore(QTreeView& view) const {
  // The header keeps its sections' widths and order itself when a model of
  // as many columns replaces the last; only the first model gets widths.
  if (!hadModel_) {
    for (int c = 0; c < static_cast<int>(std::size(kStartingWidths)); ++c) {
      view.header()->resizeSection(c, kStartingWidths[c]);
    }
    return;
  }

  if (!selected_.isEmpty() || hasCurrent_) {
    const QAbstractProxyModel& proxy = proxyOf(view);
    const QAbstractItemModel& table = *proxy.sourceModel();
    QSet<QString> macs;
    for (const PeerId& peer : selected_) macs.insert(peer.mac);
    if (hasCurrent_) macs.insert(current_.mac);
    const PeerFinder finder(table, macs);

    // The rows shown that hold the selected peers; a peer hidden by the
    // search maps to no row.
    std::vector<int> shown;
    for (const PeerId& peer : selected_) {
      const int row = finder.find(peer);
      if (row < 0) continue;
      const int shownRow = proxy.mapFromSource(table.index(row, 0)).row();
      if (shownRow >= 0) shown.push_back(shownRow);
    }
    std::sort(shown.begin(), shown.end());
    // Runs of neighbouring selected rows become one range each.
    QItemSelection selection;
    const int lastColumn = proxy.columnCount() - 1;
    for (std::size_t i = 0; i < shown.size();) {
      std::size_t end = i + 1;
      while (end < shown.size() && shown[end] == shown[end - 1] + 1) ++end;
      selection.select(proxy.index(shown[i], 0), proxy.index(shown[end - 1], lastColumn));
      i = end;
    }

    QItemSelectionModel& selectionModel = *view.selectionModel();
    if (hasCurrent_) {
      const int row = finder.find(current_);
      const QModelIndex current =
          row < 0 ? QModelIndex() : proxy.mapFromSource(table.index(row, currentColumn_));
      if (current.isValid()) selectionModel.setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    }
    if (!selection.isEmpty()) selectionModel.select(selection, QItemSelectionModel::ClearAndSelect);
  }

  // The scroll range follows the new rows only after a layout; making the
  // current cell current may also have scrolled to it.
  view.doItemsLayout();
  view.verticalScrollBar()->setValue(verticalScroll_);
  view.horizontalScrollBar()->setValue(horizontalScroll_);
}

}  // namespace ui_statview
