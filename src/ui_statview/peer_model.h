// The window's one peer table: a table model over compact peer records,
// made with the window and never replaced. Each refresh is decoded and
// matched against the rows on screen on the fetch's thread (diffPeers),
// which gives a short list of changes; the UI thread applies it (apply):
// rows inserted for new peers and removed for peers gone, dataChanged for
// the cells whose text changed, nothing at all for an unchanged answer.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QStringList>

#include "netcat.h"
#include "peer_cells.h"

namespace ui_statview {

// Column 5 holds the peer's "last_seen" in this role, in whole seconds
// since the epoch (absent when the edge sent null), for the age.
constexpr int kLastSeenRole = Qt::UserRole + 1;
// What a row's mark is (PeerMark as an int): new in the latest refresh,
// gone in it (kept one refresh longer), or neither.
constexpr int kMarkRole = Qt::UserRole + 2;

// Columns the window reads by meaning.
constexpr int kMacColumn = 2;
constexpr int kIpColumn = 3;
constexpr int kSockaddrColumn = 4;
constexpr int kLastSeenColumn = 5;

enum class PeerMark : std::uint8_t { none = 0, added = 1, gone = 2 };

// One row: its six texts, shared with the strings of the answer it came
// from, the values it sorts and counts by, and who it is to the search.
struct PeerRecord {
  static constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();
  static constexpr quint64 kNoKey = std::numeric_limits<quint64>::max();

  PeerCells cells;
  qint64 lastSeen = kNoTime;
  // Sort keys of the address columns (CellKey); kNoKey for none.
  quint64 ipKey = kNoKey;
  quint64 sockKey = kNoKey;
  // Names these texts of this peer: a changed text gets a new serial, so a
  // search result kept by serial never applies to texts it did not see.
  quint32 serial = 0;
  PeerMark mark = PeerMark::none;
  bool onlineShown = false;  // the online mark last signalled for the row

  // A record of a decoded answer row, with a fresh serial.
  static PeerRecord of(PeerRow row);
};

using PeerRows = std::vector<PeerRecord>;

// The members of one peer as the edge sent them, in its order, names and
// values made safe for one line (netcat::one_line). Read only for the peers
// whose details are open, so the table keeps six texts a row.
struct PeerMembers {
  QString mac;
  std::vector<std::pair<QString, QString>> members;
};

// The change from one table to the next, worked out off the UI thread.
// Rows are removed first (ranges of the base's row numbers, from the
// bottom up), then inserted (at their final row numbers, from the top
// down), then the changed ones updated (final row numbers). Many inserts
// or removes, or peers that changed places, come as whole instead: the
// new rows entire, and where each base row went.
struct PeerChanges {
  quint64 baseVersion = 0;  // the table it applies to
  bool whole = false;
  PeerRows rows;            // whole: the new table
  std::vector<int> moved;   // whole: base row -> new row, -1 for removed

  struct Range {
    int first;
    int count;
  };
  std::vector<Range> removed;
  struct Insert {
    int first;
    PeerRows rows;
  };
  std::vector<Insert> inserted;
  struct Update {
    int row;
    PeerRecord record;
    std::uint8_t texts;  // bit c: column c's text changed
    bool mark;           // the mark changed
  };
  std::vector<Update> updated;

  std::vector<qint64> seen;  // "last_seen" of the peers in the answer, sorted
  int added = 0;             // new peers
  int gone = 0;              // peers gone in this answer
  int rowCount = 0;          // of the table after the change
  // Of the peers asked for by MAC (fetchPeerChanges' watched), those in the
  // answer; the first row of a MAC given twice.
  std::vector<PeerMembers> details;

  // Whether applying changes nothing at all.
  bool empty() const {
    return !whole && removed.empty() && inserted.empty() && updated.empty();
  }
};

// The change that takes base (a table that has had an answer when filled;
// the first answer marks nothing) to answer, rows in the edge's order.
// Peers are matched by MAC address; among rows that share a MAC in either
// answer, by socket address too, and among those that share both by their
// order. A peer gone is kept, marked, for one answer more.
PeerChanges diffPeers(const PeerRows& base, bool filled, std::vector<PeerRecord> answer);

// The edge's peer list through client, matched as it arrives against
// base (sharing the texts that did not change) and turned into the change
// from base; throws netcat::Failure on any failure, a subscription instead
// of rows and a bad row (netcat::ProtocolError naming the first) included.
// The members of the rows whose MAC is in watched come with it (details).
PeerChanges fetchPeerChanges(netcat::JsonUDP& client, const PeerRows& base, bool filled,
                             const QStringList& watched = {});

QStringList peerHeaderLabels();

class PeerTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit PeerTableModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // Six once the table has had an answer; none before, so the view shows
  // no header until the first refresh.
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Read-only to the user: the next refresh would throw an edit away.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // For addDevice and other callers: empty rows, texts set one by one.
  bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // The rows as they stand, to be read by another thread; the table copies
  // them before its next change while the copy is held.
  std::shared_ptr<const PeerRows> snapshot() const { return rows_; }
  // Changes with every change of the rows, whoever makes it.
  quint64 version() const { return version_; }
  bool filled() const { return filled_; }

  // Applies changes made against this version of the table; a change
  // made against another version is refused (false) and changes nothing.
  // now and threshold give the online marks of the rows it brings.
  bool apply(PeerChanges changes, qint64 now, int threshold);

  const PeerRecord& record(int row) const { return (*rows_)[static_cast<std::size_t>(row)]; }
  // As CellKey orders the cells of column in rows left and right:
  // negative, 0 or positive.
  int compare(int column, int left, int right) const;

  // How many peers of the latest answer were last seen at or after since
  // (seconds since the epoch).
  int seenSince(qint64 since) const;
  // Rows kept, marked, for peers gone.
  int goneRows() const { return gone_; }
  // Signals the rows whose online mark changed as the clock or the
  // threshold moved, each run of rows for its own cells only; true when
  // they were too many to signal, and the view is to draw its rows again
  // instead.
  bool signalOnlineChanges(qint64 now, int threshold);

  // How far the highlight of the latest new rows has faded, from 1 (just
  // added) to 0 (gone by the next refresh).
  double freshness() const;
  static constexpr int kFadeMs = 2000;

 private:
  PeerRows& rows();  // for a change: copied first while a snapshot is out
  void changed();
  void applyWhole(PeerChanges& changes);

  std::shared_ptr<PeerRows> rows_;
  quint64 version_;
  bool filled_ = false;
  int gone_ = 0;
  mutable std::vector<qint64> seen_;  // sorted
  mutable bool seenKnown_ = true;
  QElapsedTimer addedAt_;
};

}  // namespace ui_statview
