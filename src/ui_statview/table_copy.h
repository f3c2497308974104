// Copying from the peer view: the platform's Copy key copies the selected
// rows; a context menu on a row copies rows or the cell under the pointer,
// and from the keyboard (the menu key, Shift+F10) those of the current
// cell.
#pragma once

#include <QModelIndexList>
#include <QObject>
#include <QString>

class QMenu;
class QModelIndex;
class QPoint;
class QTreeView;

namespace ui_statview {

class TableCopy : public QObject {
  Q_OBJECT

 public:
  // Attaches to view, which owns this object.
  explicit TableCopy(QTreeView* view);

  // Rows as text: one line each (ending in a line feed), in view order,
  // cells joined by tabs in the column order shown on screen, no header.
  static QString rowsText(const QTreeView& view, QModelIndexList rows);

 signals:
  // The view's context menu is about to open: others add their entries.
  void menuOpening(QMenu* menu);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // pos in the viewport's coordinates; at the cell the menu is for, or
  // none (no copy entries then).
  void showMenu(const QPoint& pos, const QModelIndex& at);
  void addCopyEntries(QMenu* menu, const QModelIndex& at);

  QTreeView* view_;
};

}  // namespace ui_statview
