#include "table_copy.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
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
  connect(view, &QWidget::customContextMenuRequested, this, &TableCopy::showMenu);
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
  return QObject::eventFilter(watched, event);
}

void TableCopy::showMenu(const QPoint& pos) {
  const QModelIndex at = view_->indexAt(pos);
  if (!at.isValid()) return;

  // The texts are taken now, as the user sees them: a refresh while the
  // menu is open does not change what it copies.
  const QItemSelectionModel& selection = *view_->selectionModel();
  const QModelIndexList rows = selection.isRowSelected(at.row(), at.parent())
                                   ? selection.selectedRows()
                                   : QModelIndexList{at.sibling(at.row(), 0)};
  const QString rowsCopy = rowsText(*view_, rows);
  const QString cellCopy = at.data().toString();

  auto* menu = new QMenu(view_);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* copyRows = menu->addAction(tr("复制行"), [rowsCopy] { toClipboard(rowsCopy); });
  copyRows->setShortcut(QKeySequence::Copy);
  menu->addAction(tr("复制单元格"), [cellCopy] { toClipboard(cellCopy); });
  menu->popup(view_->viewport()->mapToGlobal(pos));
}

}  // namespace ui_statview
