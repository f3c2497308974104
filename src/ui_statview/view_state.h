// What the user has done to the peer view that installing a new table model
// must not undo: the selected peers, the current cell and the scroll
// position.
#pragma once

#include <QString>
#include <QVector>

class QTreeView;

namespace ui_statview {

// Who a row of the peer table is, from one answer to the next. A peer is
// known by its MAC address; cloned virtual machines share one, so among
// the rows that share a MAC it is known by its socket address too, and
// among rows that share both by its place among them in the answer.
struct PeerId {
  QString mac;
  QString sockaddr;
  int nth = 0;             // among its table's rows with this MAC and socket address
  bool macShared = false;  // whether another row of its table has this MAC
};

class ViewState {
 public:
  // Reads the state from view; with no model installed yet, restore() sets
  // the starting column widths instead.
  static ViewState save(const QTreeView& view);

  // Applies the state to the rows now shown: a peer that is gone (or hidden
  // by the search) loses its selection.
  void restore(QTreeView& view) const;

 private:
  bool hadModel_ = false;
  QVector<PeerId> selected_;
  bool hasCurrent_ = false;
  PeerId current_;
  int currentColumn_ = -1;
  int verticalScroll_ = 0;
  int horizontalScroll_ = 0;
};

}  // namespace ui_statview
