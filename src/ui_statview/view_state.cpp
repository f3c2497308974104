#include "view_state.h"

#include <iterator>

#include <QHeaderView>
#include <QItemSelection>
#include <QScrollBar>
#include <QTreeView>

#include "peer_model.h"

namespace ui_statview {
namespace {

// Starting widths of columns 0 to 4 in pixels; the last column stretches.
constexpr int kStartingWidths[] = {100, 80, 150, 150, 180};

QString macAt(const QAbstractItemModel& model, int row) {
  return model.index(row, kMacColumn).data().toString();
}

}  // namespace

ViewState ViewState::save(const QTreeView& view) {
  ViewState s;
  const QHeaderView& header = *view.header();
  s.hadModel_ = header.count() > 0;
  if (!s.hadModel_) return s;

  const QAbstractItemModel& model = *view.model();
  for (const QModelIndex& i : view.selectionModel()->selectedRows()) {
    s.selectedMacs_.insert(macAt(model, i.row()));
  }
  const QModelIndex current = view.currentIndex();
  if (current.isValid()) {
    s.currentMac_ = macAt(model, current.row());
    s.currentColumn_ = current.column();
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

  const QAbstractItemModel& model = *view.model();
  if (!selectedMacs_.isEmpty() || !currentMac_.isEmpty()) {
    QItemSelection selection;
    QModelIndex current;
    const int lastColumn = model.columnCount() - 1;
    // Runs of neighbouring selected rows become one range each.
    int runStart = -1;
    const int rows = model.rowCount();
    for (int r = 0; r <= rows; ++r) {
      const QString mac = r < rows ? macAt(model, r) : QString();
      const bool selected = r < rows && selectedMacs_.contains(mac);
      if (selected && runStart < 0) runStart = r;
      if (!selected && runStart >= 0) {
        selection.select(model.index(runStart, 0), model.index(r - 1, lastColumn));
        runStart = -1;
      }
      if (r < rows && !current.isValid() && !currentMac_.isEmpty() && mac == currentMac_) {
        current = model.index(r, currentColumn_);
      }
    }
    QItemSelectionModel& selectionModel = *view.selectionModel();
    if (current.isValid()) selectionModel.setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    if (!selection.isEmpty()) selectionModel.select(selection, QItemSelectionModel::ClearAndSelect);
  }

  // The scroll range follows the new rows only after a layout; making the
  // current cell current may also have scrolled to it.
  view.doItemsLayout();
  view.verticalScrollBar()->setValue(verticalScroll_);
  view.horizontalScrollBar()->setValue(horizontalScroll_);
}

}  // namespace ui_statview
