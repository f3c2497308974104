// Copying from the peer view: the platform's Copy key copies the selected
// rows; a context menu on a row copies rows or the cell under the pointer.
#pragma once

#include <QModelIndexList>
#include <QObject>
#include <QString>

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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showMenu(const QPoint& pos);

  QTreeView* view_;
};

}  // namespace ui_statview
