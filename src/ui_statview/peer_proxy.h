// The sort/filter proxy between the peer table and its view: address
// columns sort by value, the last-seen cell's tooltip tells its age, and
// each row shows whether its peer is online.
#pragma once

#include <optional>
#include <vector>

#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QString>
#include <QtGlobal>

namespace ui_statview {

// Sort keys of the address columns: "a.b.c.d/len" as address then prefix
// length, "a.b.c.d:port" as address then port (dotted decimal, each part
// in range). Any other text has no key.
std::optional<quint64> ipSortKey(const QString& text);
std::optional<quint64> sockaddrSortKey(const QString& text);

// Where a cell's text sorts in its column: address columns by their sort
// key, before every text without one; texts by their UTF-16 code units,
// case-sensitive (the proxy's settings). Equal keys are equal, whatever
// their texts, so a stable sort keeps such rows in model order.
struct CellKey {
  std::optional<quint64> address;
  QString text;

  CellKey(int column, const QString& text);
  bool operator<(const CellKey& other) const;
};

// "N 秒前", "N 分钟前", "N 小时前" or "N 天前": an age in its largest whole
// unit. A negative age (a time ahead of our clock, as a peer with a fast
// clock reports) reads "N 秒后", "N 分钟后" and so on instead.
QString ageText(qint64 seconds);

// The default of the online threshold, in seconds: see the README.
constexpr int kDefaultOnlineSeconds = 60;

// Whether a peer last seen at lastSeen (seconds since the epoch) is online
// at now: seen within threshold seconds (a time ahead of ours counts as
// seen now). A peer without a time is not.
bool isOnline(const std::optional<qint64>& lastSeen, qint64 now, int threshold);

class PeerTableModel;

class PeerProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

  // The window's table, for the life of the proxy.
  void setTable(PeerTableModel* table);

  // Online marks are worked out as the view draws: a green dot before the
  // name of an online peer, a grey one and grey text for the others, and
  // the name's tooltip says which, so they follow the clock between
  // refreshes. Neither changes a cell's text, which search and sort read.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  int onlineThreshold() const { return threshold_; }
  // While the edge does not answer, the marks keep the state they had at
  // the last answer (seconds since the epoch), their dots greyed like the
  // rows; nothing: they follow the clock again. The caller repaints.
  void setStaleSince(std::optional<qint64> lastAnswer);
  // Redraws the marks with the new threshold (in seconds).
  void setOnlineThreshold(int seconds);

  // The search's outcome, which the proxy keeps: every row, none (an
  // invalid pattern), or the rows that pattern matches. shown and hidden
  // are the serials (PeerRecord::serial) of the rows a search on worker
  // threads found and passed over, sorted; a row of neither (its texts
  // changed since) is matched here. Each shows the new rows in one new
  // layout.
  void showAll();
  void showNone();
  // rowSerials and rowShown: the same by the row each had in the table
  // searched, for the rows that stayed where they were.
  void showMatches(const QRegularExpression& pattern, std::vector<quint32> shown,
                   std::vector<quint32> hidden, std::vector<quint32> rowSerials,
                   std::vector<char> rowShown);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  // As CellKey orders, read from the table's records without a copy.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  enum class Filter { all, none, pattern };
  std::optional<qint64> lastSeen(const QModelIndex& index) const;

  int threshold_ = kDefaultOnlineSeconds;
  std::optional<qint64> staleSince_;
  PeerTableModel* table_ = nullptr;
  Filter filter_ = Filter::all;
  QRegularExpression pattern_;
  QString literal_;  // literalOf(pattern_)
  std::vector<quint32> shown_, hidden_;
  std::vector<quint32> rowSerials_;
  std::vector<char> rowShown_;
};

}  // namespace ui_statview
