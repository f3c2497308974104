// The edge's supernodes as the window shows them: read on the fetch thread
// from the edge's "supernodes" answer, told in one line above the table
// (the one in use), in that line's tooltip (it and the first few others)
// and in a dialog its context menu opens (all of them).
#pragma once

#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QtGlobal>

#include "elided_line.h"
#include "netcat.h"
#include "status_line.h"

class QDialog;

namespace ui_statview {

// One supernode of the answer. Texts are as the edge sent them, escaped to
// one line; a member that is missing reads as the empty text. uptime and
// lastSeen hold whole seconds when the edge sent a number in range.
struct SupernodeRow {
  QString version;
  QString macaddr;
  QString sockaddr;
  bool current = false;  // "current" is a number other than 0
  std::optional<qint64> uptime;
  QString uptimeText;  // "uptime" as sent, when it is no usable number
  std::optional<qint64> lastSeen;
};

// The edge's supernodes through client, in answer order. Throws
// netcat::Failure on any failure of the call, and netcat::ProtocolError
// for a subscription instead of rows. Rows are read leniently: a supernode
// the edge describes oddly still shows, with what it has.
std::vector<SupernodeRow> readSupernodes(netcat::JsonUDP& client);

// "21 天 3 小时", "5 小时 2 分钟", "4 分钟", "12 秒": a duration in its two
// largest units (the second left out when zero).
QString durationText(qint64 seconds);

// A supernode's uptime as shown, and how long ago it was last seen at now
// (empty for a time the edge sent out of range).
QString uptimeText(const SupernodeRow& node);
QString lastSeenText(const SupernodeRow& node, qint64 now);

class SupernodeModel;

// The line above the table: the supernode in use, or why there is none
// (then red: isWarning()).
class SupernodeLine : public ElidedLine {
  Q_OBJECT

 public:
  explicit SupernodeLine(QWidget* parent = nullptr);

  // The latest read: its rows, or its failure (the rows of an earlier read
  // are then dropped: they may no longer hold).
  void showRows(const std::vector<SupernodeRow>& rows);
  void showFailure(const FailureText& failure);

  // The tooltip lays out this many rows at most, the one in use first: a
  // row per supernode took 13 s to show for 3,000 of them.
  static constexpr int kTooltipRows = 10;

  // Opens (or raises) the dialog of every supernode, made the first time
  // it is asked for; it follows each new answer while it is open.
  void showAll();
  // The open dialog's table, or nullptr.
  SupernodeModel* allModel() const;

 protected:
  // A menu that opens the dialog and copies the line.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  std::vector<SupernodeRow> rows_;
  QPointer<QDialog> dialog_;
  // The dialog's, gone with it: both pointers clear themselves, which a
  // handler of the dialog's destruction could not do safely while the
  // line itself is being destroyed.
  QPointer<SupernodeModel> model_;
};

}  // namespace ui_statview
