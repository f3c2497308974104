// The monitor window: the table of the local edge's peers, its search field,
// the status line and the timer that refreshes it.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QElapsedTimer>
#include <QPalette>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include "netcat.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QAbstractItemModel;
class QTimer;
class QTreeView;

namespace ui_statview {

class KeyStore;
class MonitorSettings;
class PeerFetch;
class PeerHeader;
struct PeerFetchTarget;
class PeerProxy;
class PeerSearch;
class PeerTableModel;
class StatusLine;
class SupernodeLine;
struct PeerChanges;
struct SearchResult;
struct SettingsValues;
struct SupernodeRow;

// How the desktop program starts the window: with the remembered settings
// (the port and the online threshold, and the password from the system's
// keychain), each overridden for the run by what the command line or the
// environment gave. Without remembered, the window reads the edge that its
// client is aimed at, with the client's password, as tests and benchmarks
// want.
struct WindowStart {
  bool remembered = false;
  std::optional<int> port;
  std::optional<std::string> key;
};

class Window : public QWidget {
  Q_OBJECT

 public:
  // Peers are read through client: the desktop program passes the shared
  // client, tests and benchmarks one aimed at a stand-in edge on a free
  // port. From here on only the window's fetch thread uses it, one refresh
  // at a time; it must outlive the window.
  explicit Window(netcat::JsonUDP& client = netcat::ManagerRPC(), const WindowStart& start = {});
  // Cancels a refresh that is out, whatever the edge is doing, so closing
  // the window ends the program at once.
  ~Window() override;

  // Refreshes the window's one peer table from the edge's answer now and
  // returns it (the same table every time, owned by the window, its rows
  // in reverse order of the answer). A refresh the timer started is
  // finished and applied first. On failure the table stays as it was and
  // the failure propagates.
  PeerTableModel* updateDeviceStatModel();

  // Inserts a row at the top of model holding the six cell texts.
  void addDevice(QAbstractItemModel* model, const QString& name, const QString& mode,
                 const QString& mac, const QString& ip, const QString& sockaddr,
                 const QString& uptime);

  // Public so that tests drive the same widgets a user does; all are owned
  // by the window through Qt's parent-child ownership.
  QSortFilterProxyModel* clientModel;
  QGroupBox* clientGroupBox;
  QTreeView* clientView;
  QLineEdit* filterPatternLineEdit;
  QLabel* filterPatternLabel;
  StatusLine* statusLabel;
  QTimer* updateTimer;
  // The supernode in use, above the table.
  SupernodeLine* supernodeLabel;
  // Opens the settings dialog (Ctrl+,); the button beside the search
  // field triggers it.
  QAction* settingsAction;
  QPushButton* settingsButton;

 public slots:
  // Refreshes now and returns once the change is applied or the
  // failure reported (on standard error and in the status line). A refresh
  // the timer has started is finished first.
  void updateClientModel();
  // Applies the search text as a case-insensitive regular expression,
  // matched off the UI thread; the rows found show once it is done.
  void filterRegExpChanged();
  // Opens the settings dialog (not modal to the program: the window keeps
  // refreshing); what it accepts applies at once and is remembered.
  void openSettings();

 private:
  // The timer's refresh: fetched and matched on the fetch's thread,
  // applied when ready. A tick while a fetch is still out does nothing.
  void startRefresh();
  void installFetched();
  void applyChanges(PeerChanges changes);
  // Reports a failed refresh; the failure keeps its type, so that its kind
  // can be told apart.
  void refreshFailed(const std::exception_ptr& failure);
  void updateStatusLine();
  void showSupernodes(const std::vector<SupernodeRow>& rows, const std::exception_ptr& failure);
  // Applies values for the run and remembers what changed; returns why a
  // value could not be remembered (empty when all were).
  QString applySettings(const SettingsValues& values);
  // Rows greyed (a failed refresh, or a fetch out for too long) or not.
  void greyRows(bool stale);

  // The search (search.cpp): matched on worker threads against the
  // table's rows; the proxy keeps what it found.
  void searchTable();
  void searchFinished(const SearchResult& result);
  PeerProxy* proxy() const;

  // Where the next fetch asks, once the window chooses (started with the
  // remembered settings, or set in the dialog): the fetch's thread then
  // sets them on the client. Until then the client keeps its own, which
  // tests and benchmarks set.
  std::optional<PeerFetchTarget> target() const;
  bool keyGiven() const;

  netcat::JsonUDP& client_;
  PeerFetch* fetch_;
  bool ownsTarget_ = false;
  int port_;
  std::optional<std::string> key_;
  std::unique_ptr<MonitorSettings> settings_;
  // Applied but not remembered: saved again at the next confirmation.
  bool portUnsaved_ = false;
  bool onlineUnsaved_ = false;
  KeyStore* keys_;
  QString edgeName_;  // "127.0.0.1:5644", for the status line
  QDateTime startedAt_;
  QDateTime updatedAt_;  // of the installed table; invalid before the first
  std::exception_ptr failure_;  // of the latest refresh; null when it succeeded
  QPalette livePalette_;
  bool greyed_ = false;
  // The timer's fetch that is out: since when, and how many ticks have
  // come since it went out. From the second on, the edge has taken two
  // refresh intervals and the rows on screen are stale.
  QElapsedTimer fetchClock_;
  int ticksWhileFetching_ = 0;

  // The one table, for the window's life.
  PeerTableModel* table_;
  PeerHeader* header_;
  // Peers new and gone in the latest refresh, for the status line.
  int added_ = 0;
  int gone_ = 0;
  // Repaints the new rows while their highlight fades.
  QTimer* fadeTimer_;

  PeerSearch* search_;
  // A pattern that took too long: while it stays in the field, every row
  // shows and no table is matched against it again.
  std::optional<QString> tooSlow_;
  // Runs while a search has been out only briefly; after that the status
  // line says that the search is under way.
  QTimer* searchingQuietly_;
};

}  // namespace ui_statview
