// What the user has done to the peer view that installing a new table model
// must not undo: the selected peers, the current cell and the scroll
// position. Peers are known by their MAC address, the one text that stays
// the same for a peer from one answer to the next.
#pragma once

#include <QSet>
#include <QString>

class QTreeView;

namespace ui_statview {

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
  QSet<QString> selectedMacs_;
  QString currentMac_;
  int currentColumn_ = -1;
  int verticalScroll_ = 0;
  int horizontalScroll_ = 0;
};

}  // namespace ui_statview
