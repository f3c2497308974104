// The peer table's header: column widths fitted to what the columns show,
// and its context menu.
#pragma once

#include <QObject>

class QMenu;
class QPoint;
class QTreeView;

namespace ui_statview {

class MonitorSettings;

class PeerHeader : public QObject {
  Q_OBJECT

 public:
  // Widths as Qt's header keeps them until the first fit; view owns this.
  // The columns shown are remembered in settings, which must outlive it.
  PeerHeader(QTreeView* view, MonitorSettings& settings);

  // Hides the columns the user chose to hide; once the table has its
  // columns (the first answer), since a header without sections keeps no
  // hidden ones.
  void restoreColumns();
  // Shows or hides a column and remembers the choice; the name column
  // always shows.
  void showColumn(int column, bool shown);

  // Every column sized to its content (the name column with its online
  // mark), each no wider than maximumWidth(), so one long name cannot push
  // the other columns out of sight. The window fits at the first answer
  // and when the user asks; between fits the widths are the user's.
  void fitAll();
  void fit(int column);
  int maximumWidth() const;

  // The header's entries (a column each, shown or hidden; fitting them
  // all) added to menu. The header takes no focus, so the table's own
  // context menu carries them too, for the keyboard.
  void addEntries(QMenu* menu);

 private:
  // The columns' menu, at a position on the screen.
  void showMenu(const QPoint& globalAt);

  QTreeView* view_;
  MonitorSettings& settings_;
};

}  // namespace ui_statview
