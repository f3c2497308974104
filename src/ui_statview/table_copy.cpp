#include "table_copy.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStringList>
#include <QTreeView>

namespace ui_statview {
namespace {

void toClipboard(const QString& text) { QApplication::clipboard()->setText(text); }

}  // namespace

TableCopy::TableCopy(QTreeView* view) : QObject(view), view_(view) {
  // The view's own Copy key copies only the current cell; this filter
  // takes the key first.
  view->installEventFilter(this);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { showMenu(pos, view_->indexAt(pos)); });
}

QString TableCopy::rowsText(const QTreeView& view, QModelIndexList rows) {
  const QHeaderView& header = *view.header();
  QVector<int> columns;
  for (int v = 0; v < header.count(); ++v) {
    const int logical = header.logicalIndex(v);
    if (!header.isSectionHidden(logical)) columns.append(logical);
  }
  // A flat list: the view shows the rows in the order of the model.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });

  QString out;
  for (const QModelIndex& row : rows) {
    QStringList cells;
    for (int c : columns) cells << row.sibling(row.row(), c).data().toString();
    out += cells.join(u'\t') + u'\n';
  }
  return out;
}

bool TableCopy::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    if (!rows.isEmpty()) toClipboard(rowsText(*view_, rows));
    return true;
  }
  // From the keyboard the menu is the current cell's, beside it.
  if (watched == view_ && event->type() == QEvent::ContextMenu &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    const QModelIndex current = view_->currentIndex();
    showMenu(current.isValid() ? view_->visualRect(current).center() : QPoint(0, 0), current);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void TableCopy::showMenu(const QPoint& pos, const QModelIndex& at) {
  auto* menu = new QMenu(view_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (at.isValid()) addCopyEntries(menu, at);
  emit menuOpening(menu);
  if (menu->isEmpty()) {
    delete menu;
    return;
  }
  menu->popup(view_->viewport()->mapToGlobal(pos));
}

void TableCopy::addCopyEntries(QMenu* menu, const QModelIndex& at) {
  // The texts are taken now, as the user sees them: a refresh while the
  // menu is open does not change what it copies.
  const QItemSelectionModel& selection = *view_->selectionModel();
  const QModelIndexList rows = selection.isRowSelected(at.row(), at.parent())
                                   ? selection.selectedRows()
                                   : QModelIndexList{at.sibling(at.row(), 0)};
  const QString rowsCopy = rowsText(*view_, rows);
  const QString cellCopy = at.data().toString();

  QAction* copyRows = menu->addAction(tr("复制行"), [rowsCopy] { toClipboard(rowsCopy); });
  copyRows->setShortcut(QKeySequence::Copy);
  menu->addAction(tr("复制单元格"), [cellCopy] { toClipboard(cellCopy); });
}

}  // namespace ui_statview
