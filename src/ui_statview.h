// The monitor window: the table of the local edge's peers, its search field
// and the timer that refreshes it.
#pragma once

#include <QString>
#include <QWidget>

#include "netcat.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTimer;
class QTreeView;

namespace ui_statview {

class Window : public QWidget {
  Q_OBJECT

 public:
  // Peers are read through client, which the window uses only from its
  // refreshes; the desktop program passes the shared client, tests and
  // benchmarks one aimed at a stand-in edge on a free port.
  explicit Window(netcat::JsonUDP& client = netcat::ManagerRPC());

  // Builds a fresh peer table from the edge's answer, in reverse order of
  // the answer. The model's parent is the window; on failure nothing is
  // left behind and the failure propagates.
  QStandardItemModel* updateDeviceStatModel();

  // Inserts a row at the top of model holding the six cell texts.
  void addDevice(QStandardItemModel* model, const QString& name, const QString& mode,
                 const QString& mac, const QString& ip, const QString& sockaddr,
                 const QString& uptime);

  // Public so that tests drive the same widgets a user does; all are owned
  // by the window through Qt's parent-child ownership.
  QSortFilterProxyModel* clientModel;
  QGroupBox* clientGroupBox;
  QTreeView* clientView;
  QLineEdit* filterPatternLineEdit;
  QLabel* filterPatternLabel;
  QTimer* updateTimer;

 public slots:
  // Replaces the table with a fresh answer; a failure leaves the table as
  // it was and is reported on standard error.
  void updateClientModel();
  // Applies the search text as a case-insensitive regular expression.
  void filterRegExpChanged();

 private:
  netcat::JsonUDP& client_;
};

}  // namespace ui_statview
