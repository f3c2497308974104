#include "peer_model.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <optional>
#include <utility>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>

#include "peer_proxy.h"
#include "readable_colour.h"

namespace ui_statview {
namespace {

std::atomic<quint32> gSerials{1};
std::atomic<quint64> gVersions{1};

quint32 nextSerial() { return gSerials.fetch_add(1, std::memory_order_relaxed); }
quint64 nextVersion() { return gVersions.fetch_add(1, std::memory_order_relaxed); }

quint64 keyOf(const std::optional<quint64>& key) { return key ? *key : PeerRecord::kNoKey; }

// Per MAC address: how many rows of the base and of the answer hold it,
// and the base's row when it is the only one.
struct MacEntry {
  int baseRow = -1;
  int baseCount = 0;
  int newCount = 0;
};

bool isOnlineAt(const PeerRecord& r, qint64 now, int threshold) {
  return r.lastSeen != PeerRecord::kNoTime && now - r.lastSeen <= threshold;
}

// MAC addresses to their MacEntry: open addressing over two flat arrays,
// so that an answer's matching takes a few large blocks of memory, which
// go back to the system whole, rather than a node per peer scattered
// among the table's texts.
class MacIndex {
 public:
  void reserve(std::size_t n) {
    entries_.reserve(n);
    std::size_t capacity = 16;
    while (capacity < 2 * n) capacity *= 2;
    slots_.assign(capacity, -1);
  }

  // The entry of mac, made when it has none; its number stays.
  int find(const QString& mac) {
    if (slots_.empty() || 2 * (entries_.size() + 1) > slots_.size()) grow();
    const uint hash = qHash(mac);
    std::size_t i = hash & (slots_.size() - 1);
    while (slots_[i] >= 0) {
      const Entry& e = entries_[std::size_t(slots_[i])];
      if (e.hash == hash && e.mac == mac) return slots_[i];
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = static_cast<int>(entries_.size());
    entries_.push_back({mac, hash, {}});
    return slots_[i];
  }
  MacEntry& at(int entry) { return entries_[std::size_t(entry)].e; }
  const MacEntry& at(int entry) const { return entries_[std::size_t(entry)].e; }

  // Keeps the first count entries (the base's), each without answer rows.
  void keepFirst(std::size_t count) {
    entries_.resize(count);
    std::fill(slots_.begin(), slots_.end(), -1);
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      entries_[k].e.newCount = 0;
      place(static_cast<int>(k));
    }
  }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    QString mac;  // shares the row's text
    uint hash;
    MacEntry e;
  };
  void place(int entry) {
    std::size_t i = entries_[std::size_t(entry)].hash & (slots_.size() - 1);
    while (slots_[i] >= 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = entry;
  }
  void grow() {
    slots_.assign(std::max<std::size_t>(16, slots_.size() * 2), -1);
    for (std::size_t k = 0; k < entries_.size(); ++k) place(static_cast<int>(k));
  }

  std::vector<Entry> entries_;
  std::vector<int> slots_;
};

// Matches the rows of an answer, as they arrive, to the rows of a base
// table; see diffPeers.
class Matcher {
 public:
  explicit Matcher(const PeerRows& base) : base_(base) {
    macs_.reserve(base.size() + base.size() / 8 + 16);
    baseOf_.resize(base.size());
    // The base lists the answer it came from in reverse: walked from the
    // bottom, rows come in the answer's order.
    for (int r = static_cast<int>(base.size()); r-- > 0;) {
      const int entry = macs_.find(base[std::size_t(r)].cells[kMacColumn]);
      baseOf_[std::size_t(r)] = entry;
      MacEntry& e = macs_.at(entry);
      ++e.baseCount;
      e.baseRow = r;
    }
    baseEntries_ = macs_.size();
  }

  void add(PeerRecord rec) {
    // The few modes there are, one text each for all rows.
    QString& mode = rec.cells[1];
    const auto known = std::find(modes_.begin(), modes_.end(), mode);
    if (known != modes_.end()) {
      mode = *known;
    } else if (modes_.size() < 8) {
      modes_.push_back(mode);
    }
    // Peers seen in the same second show one text for it: most of an
    // answer's peers were seen within the last minute.
    if (rec.lastSeen != PeerRecord::kNoTime) {
      QString& seen = rec.cells[kLastSeenColumn];
      const auto known = times_.constFind(rec.lastSeen);
      if (known == times_.constEnd()) {
        if (times_.size() < 4096) times_.insert(rec.lastSeen, seen);
      } else if (*known == seen) {
        seen = *known;
      }
    }
    const int entry = macs_.find(rec.cells[kMacColumn]);
    MacEntry& e = macs_.at(entry);
    ++e.newCount;
    entryOf_.push_back(entry);
    // A peer known by its MAC alone so far: its unchanged texts are the
    // base's, and the answer's copies are freed at once, so an answer
    // costs memory only for what changed.
    if (e.baseCount == 1 && e.newCount == 1) shareTexts(rec, base_[std::size_t(e.baseRow)]);
    answer_.push_back(std::move(rec));
  }

  void restart() {
    answer_.clear();
    entryOf_.clear();
    macs_.keepFirst(baseEntries_);
  }

  PeerChanges finish(bool filled);

 private:
  static std::uint8_t shareTexts(PeerRecord& rec, const PeerRecord& base) {
    std::uint8_t differ = 0;
    for (int c = 0; c < kPeerColumns; ++c) {
      if (rec.cells[c] == base.cells[c]) {
        rec.cells[c] = base.cells[c];
      } else {
        differ |= std::uint8_t(1u << c);
      }
    }
    return differ;
  }

  const PeerRows& base_;
  std::vector<QString> modes_;
  QHash<qint64, QString> times_;
  MacIndex macs_;
  std::size_t baseEntries_ = 0;
  std::vector<int> baseOf_;  // each base row's entry
  PeerRows answer_;
  // Each answer row's entry: a hash's values stay in place as it grows.
  std::vector<int> entryOf_;
};

PeerChanges Matcher::finish(bool filled) {
  const int n = static_cast<int>(answer_.size());
  const int baseRows = static_cast<int>(base_.size());
  // The base row of each answer row, -1 for a new peer.
  std::vector<int> match(std::size_t(n), -1);
  std::vector<int> matchedBy(std::size_t(baseRows), -1);  // base row -> answer row
  // Rows whose MAC is shared, in either answer, by socket address and
  // their order among those that share both.
  QHash<QPair<QString, QString>, std::vector<int>> sharedBase;
  bool anyShared = false;
  for (int i = 0; i < n; ++i) {
    const MacEntry& e = macs_.at(entryOf_[std::size_t(i)]);
    if (e.baseCount == 1 && e.newCount == 1) {
      match[std::size_t(i)] = e.baseRow;
    } else if (e.baseCount > 0) {
      anyShared = true;
    }
  }
  if (anyShared) {
    for (int r = baseRows; r-- > 0;) {
      const PeerRecord& b = base_[std::size_t(r)];
      const MacEntry& e = macs_.at(baseOf_[std::size_t(r)]);
      if (e.baseCount > 1 || e.newCount > 1) {
        sharedBase[qMakePair(b.cells[kMacColumn], b.cells[kSockaddrColumn])].push_back(r);
      }
    }
    QHash<QPair<QString, QString>, int> nth;
    for (int i = 0; i < n; ++i) {
      const PeerRecord& a = answer_[std::size_t(i)];
      const MacEntry& e = macs_.at(entryOf_[std::size_t(i)]);
      if ((e.baseCount == 1 && e.newCount == 1) || e.baseCount == 0) continue;
      const auto key = qMakePair(a.cells[kMacColumn], a.cells[kSockaddrColumn]);
      const int k = nth[key]++;
      const auto rows = sharedBase.constFind(key);
      if (rows != sharedBase.constEnd() && k < static_cast<int>(rows->size())) {
        match[std::size_t(i)] = (*rows)[std::size_t(k)];
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    const int b = match[std::size_t(i)];
    if (b >= 0) matchedBy[std::size_t(b)] = i;
  }

  PeerChanges out;
  // The new table's rows in order: the answer reversed, and each base row
  // kept for a peer gone right after the kept or matched row before it.
  struct Item {
    int k;    // the answer row's place in the table, reversed
    int sub;  // 0 for an answer row; 1, 2, ... for the gone rows after it
    int base; // the base row, or -1
    int row;  // the answer row, or -1
  };
  std::vector<Item> items;
  items.reserve(std::size_t(n) + std::size_t(baseRows) / 16);
  for (int k = 0; k < n; ++k) {
    const int i = n - 1 - k;
    items.push_back({k, 0, match[std::size_t(i)], i});
  }
  std::vector<char> removed(std::size_t(baseRows), 0);
  {
    int prevK = -1, sub = 0;
    for (int b = 0; b < baseRows; ++b) {
      const int i = matchedBy[std::size_t(b)];
      if (i >= 0) {
        prevK = n - 1 - i;
        sub = 0;
        continue;
      }
      // A peer gone in the last answer goes now; one gone in this one
      // stays, marked, for one answer more (none before the first answer).
      if (!filled || base_[std::size_t(b)].mark == PeerMark::gone) {
        removed[std::size_t(b)] = 1;
        continue;
      }
      items.push_back({prevK, ++sub, b, -1});
    }
  }
  std::sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
    return x.k != y.k ? x.k < y.k : x.sub < y.sub;
  });

  // Where each kept base row goes; kept rows that change places make the
  // change whole.
  std::vector<int> finalOf(std::size_t(baseRows), -1);
  bool reordered = false;
  int lastBase = -1;
  for (int f = 0; f < static_cast<int>(items.size()); ++f) {
    const int b = items[std::size_t(f)].base;
    if (b < 0) continue;
    finalOf[std::size_t(b)] = f;
    if (b < lastBase) reordered = true;
    lastBase = b;
  }

  // What changed in each row of the new table. Texts that did not change
  // become the base's, in place.
  std::vector<std::uint8_t> textsChanged(items.size(), 0);
  std::vector<char> markChanged(items.size(), 0);
  std::vector<char> isNew(items.size(), 0);
  out.seen.reserve(items.size());
  for (std::size_t f = 0; f < items.size(); ++f) {
    const Item& it = items[f];
    if (it.row < 0) {  // gone in this answer
      markChanged[f] = base_[std::size_t(it.base)].mark != PeerMark::gone;
      ++out.gone;
      continue;
    }
    PeerRecord& rec = answer_[std::size_t(it.row)];
    if (it.base < 0) {
      rec.mark = filled ? PeerMark::added : PeerMark::none;
      isNew[f] = 1;
      if (filled) ++out.added;
    } else {
      const PeerRecord& b = base_[std::size_t(it.base)];
      textsChanged[f] = shareTexts(rec, b);
      if (textsChanged[f] == 0) rec.serial = b.serial;
      rec.onlineShown = b.onlineShown;
      rec.mark = PeerMark::none;
      markChanged[f] = b.mark != PeerMark::none;
    }
    if (rec.lastSeen != PeerRecord::kNoTime) out.seen.push_back(rec.lastSeen);
  }
  std::sort(out.seen.begin(), out.seen.end());
  out.rowCount = static_cast<int>(items.size());
  // The record of row f of the new table.
  const auto take = [&](std::size_t f) {
    const Item& it = items[f];
    if (it.row >= 0) return std::move(answer_[std::size_t(it.row)]);
    PeerRecord rec = base_[std::size_t(it.base)];
    rec.mark = PeerMark::gone;
    return rec;
  };

  // Ranges of rows removed (bottom up) and inserted (top down).
  for (int b = baseRows; b-- > 0;) {
    if (!removed[std::size_t(b)]) continue;
    int first = b;
    while (first > 0 && removed[std::size_t(first - 1)]) --first;
    out.removed.push_back({first, b - first + 1});
    b = first;
  }
  int insertRanges = 0;
  for (std::size_t f = 0; f < items.size(); ++f) {
    if (isNew[f] && (f == 0 || !isNew[f - 1])) ++insertRanges;
  }
  // Beyond a few ranges, each of which costs the proxy and the view a
  // pass over every row, one new layout is cheaper.
  constexpr int kMaxRanges = 16;
  if (!filled || reordered || static_cast<int>(out.removed.size()) + insertRanges > kMaxRanges) {
    out.whole = true;
    out.removed.clear();
    out.rows.reserve(items.size());
    for (std::size_t f = 0; f < items.size(); ++f) out.rows.push_back(take(f));
    out.moved = std::move(finalOf);
    return out;
  }
  for (std::size_t f = 0; f < items.size(); ++f) {
    if (isNew[f]) {
      if (f == 0 || !isNew[f - 1]) out.inserted.push_back({static_cast<int>(f), {}});
      out.inserted.back().rows.push_back(take(f));
    } else if (textsChanged[f] != 0 || markChanged[f]) {
      out.updated.push_back({static_cast<int>(f), take(f), textsChanged[f], markChanged[f] != 0});
    }
  }
  return out;
}

}  // namespace

PeerRecord PeerRecord::of(PeerRow row) {
  PeerRecord r;
  r.cells = std::move(row.cells);
  if (row.lastSeen) r.lastSeen = *row.lastSeen;
  r.ipKey = keyOf(ipSortKey(r.cells[kIpColumn]));
  r.sockKey = keyOf(sockaddrSortKey(r.cells[kSockaddrColumn]));
  r.serial = nextSerial();
  return r;
}

PeerChanges diffPeers(const PeerRows& base, bool filled, std::vector<PeerRecord> answer) {
  Matcher m(base);
  for (PeerRecord& r : answer) m.add(std::move(r));
  return m.finish(filled);
}

PeerChanges fetchPeerChanges(netcat::JsonUDP& client, const PeerRows& base, bool filled,
                             const QStringList& watched) {
  // Each row is decoded and matched as it arrives, while the rest of the
  // answer is still coming. The first bad row is remembered rather than
  // thrown from inside the read, so that the answer is still received to
  // its end and the client's checks (drops, the edge's own error) come
  // first, as for a whole answer.
  Matcher matcher(base);
  std::optional<netcat::ProtocolError> bad;
  std::size_t rows = 0;
  LocalTimeText times;
  std::vector<PeerMembers> details;
  const netcat::CallOutcome outcome = client.read(
      "edges",
      [&](const simdjson::dom::object& row) {
        if (bad) return;
        try {
          PeerRow decoded = peerRow(row, ++rows, times);
          const QString& mac = decoded.cells[kMacColumn];
          if (!watched.isEmpty() && watched.contains(mac) &&
              std::none_of(details.begin(), details.end(),
                           [&](const PeerMembers& d) { return d.mac == mac; })) {
            details.push_back(PeerMembers{mac, rowMembers(row)});
          }
          matcher.add(PeerRecord::of(std::move(decoded)));
        } catch (const netcat::ProtocolError& e) {
          bad = e;
        }
      },
      [&] {
        matcher.restart();
        details.clear();
        rows = 0;
        bad.reset();
      });
  if (outcome.subscribed) {
    throw netcat::ProtocolError("the edge answered the peer list with a subscription");
  }
  if (bad) throw *bad;
  PeerChanges changes = matcher.finish(filled);
  changes.details = std::move(details);
  return changes;
}

QStringList peerHeaderLabels() {
  return {PeerTableModel::tr("设备名称"),          PeerTableModel::tr("通讯模式"),
          PeerTableModel::tr("tolvex mac地址"),     PeerTableModel::tr("tolvex 内网ip"),
          PeerTableModel::tr("本机对外通信ip:port"), PeerTableModel::tr("最近活动时间")};
}

PeerTableModel::PeerTableModel(QObject* parent)
    : QAbstractTableModel(parent), rows_(std::make_shared<PeerRows>()), version_(nextVersion()) {}

int PeerTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_->size());
}

int PeerTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !filled_ ? 0 : kPeerColumns;
}

QVariant PeerTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kPeerColumns) return {};
  const PeerRecord& r = record(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return r.cells[std::size_t(index.column())];
    case kLastSeenRole:
      if (index.column() != kLastSeenColumn || r.lastSeen == PeerRecord::kNoTime) return {};
      return r.lastSeen;
    case kMarkRole:
      return static_cast<int>(r.mark);
    case Qt::FontRole:
      if (r.mark != PeerMark::gone) return {};
      {
        QFont struck;
        struck.setStrikeOut(true);
        return struck;
      }
    case Qt::ForegroundRole:
      if (r.mark != PeerMark::gone) return {};
      return mutedRowText(QGuiApplication::palette());
    case Qt::BackgroundRole: {
      if (r.mark != PeerMark::added) return {};
      const double fresh = freshness();
      if (fresh <= 0) return {};
      QColor highlight(0xf5, 0xc2, 0x11);
      highlight.setAlphaF(0.45 * fresh);
      return highlight;
    }
    default:
      return {};
  }
}

QVariant PeerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < kPeerColumns) {
    return peerHeaderLabels().at(section);
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PeerTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

PeerRows& PeerTableModel::rows() {
  if (rows_.use_count() > 1) rows_ = std::make_shared<PeerRows>(*rows_);
  return *rows_;
}

void PeerTableModel::changed() {
  version_ = nextVersion();
  seenKnown_ = false;
}

bool PeerTableModel::insertRows(int row, int count, const QModelIndex& parent) {
  if (parent.isValid() || row < 0 || row > rowCount() || count <= 0) return false;
  PeerRecord empty;
  empty.serial = nextSerial();
  if (!filled_) {
    // The columns come with the first rows.
    beginResetModel();
    filled_ = true;
    rows().insert(rows().begin() + row, std::size_t(count), empty);
    changed();
    endResetModel();
    return true;
  }
  beginInsertRows(QModelIndex(), row, row + count - 1);
  rows().insert(rows().begin() + row, std::size_t(count), empty);
  changed();
  endInsertRows();
  return true;
}

bool PeerTableModel::removeRows(int row, int count, const QModelIndex& parent) {
  if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount()) return false;
  beginRemoveRows(QModelIndex(), row, row + count - 1);
  rows().erase(rows().begin() + row, rows().begin() + row + count);
  changed();
  endRemoveRows();
  return true;
}

bool PeerTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kPeerColumns) return false;
  if (role != Qt::DisplayRole && role != Qt::EditRole) return false;
  PeerRecord& r = rows()[std::size_t(index.row())];
  r.cells[std::size_t(index.column())] = value.toString();
  if (index.column() == kIpColumn) r.ipKey = keyOf(ipSortKey(r.cells[kIpColumn]));
  if (index.column() == kSockaddrColumn) {
    r.sockKey = keyOf(sockaddrSortKey(r.cells[kSockaddrColumn]));
  }
  r.serial = nextSerial();
  changed();
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

void PeerTableModel::applyWhole(PeerChanges& c) {
  if (!filled_) {
    beginResetModel();
    rows_ = std::make_shared<PeerRows>(std::move(c.rows));
    filled_ = true;
    endResetModel();
    return;
  }
  // One new layout: the view keeps its selection and current cell on the
  // same peers through the persistent indexes moved here.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& i : from) {
    const int row = i.row() < static_cast<int>(c.moved.size()) ? c.moved[std::size_t(i.row())] : -1;
    to.append(row < 0 ? QModelIndex() : createIndex(row, i.column()));
  }
  rows_ = std::make_shared<PeerRows>(std::move(c.rows));
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool PeerTableModel::apply(PeerChanges c, qint64 now, int threshold) {
  if (c.baseVersion != version_) return false;
  if (c.added > 0) {
    addedAt_.start();
  } else {
    addedAt_.invalidate();
  }
  gone_ = c.gone;
  seen_ = std::move(c.seen);
  seenKnown_ = true;
  if (c.empty() && filled_) return true;
  for (PeerRecord& r : c.rows) r.onlineShown = isOnlineAt(r, now, threshold);
  if (c.whole || !filled_) {
    applyWhole(c);
  } else {
    for (const PeerChanges::Range& range : c.removed) {
      beginRemoveRows(QModelIndex(), range.first, range.first + range.count - 1);
      PeerRows& r = rows();
      r.erase(r.begin() + range.first, r.begin() + range.first + range.count);
      endRemoveRows();
    }
    for (PeerChanges::Insert& ins : c.inserted) {
      for (PeerRecord& r : ins.rows) r.onlineShown = isOnlineAt(r, now, threshold);
      const int count = static_cast<int>(ins.rows.size());
      beginInsertRows(QModelIndex(), ins.first, ins.first + count - 1);
      PeerRows& r = rows();
      r.insert(r.begin() + ins.first, std::make_move_iterator(ins.rows.begin()),
               std::make_move_iterator(ins.rows.end()));
      endInsertRows();
    }
    // Rows changed near each other come as one signal for the columns
    // that changed among them; beyond a few such runs, as one signal from
    // the first to the last. The view looks up each signal's rows by a
    // walk through its rows, so thousands of signals of a cell each would
    // cost it far more than one that spans some unchanged cells.
    if (!c.updated.empty()) {
      PeerRows& r = rows();
      for (PeerChanges::Update& u : c.updated) r[std::size_t(u.row)] = std::move(u.record);
    }
    struct Run {
      int first, last;
      std::uint8_t texts;
      bool mark;
    };
    std::vector<Run> runs;
    constexpr int kGap = 64;
    for (const PeerChanges::Update& u : c.updated) {
      if (runs.empty() || u.row - runs.back().last > kGap) {
        runs.push_back({u.row, u.row, u.texts, u.mark});
      } else {
        runs.back().last = u.row;
        runs.back().texts |= u.texts;
        runs.back().mark = runs.back().mark || u.mark;
      }
    }
    constexpr std::size_t kMaxSignals = 8;
    if (runs.size() > kMaxSignals) {
      Run all = runs.front();
      for (const Run& run : runs) {
        all.last = run.last;
        all.texts |= run.texts;
        all.mark = all.mark || run.mark;
      }
      runs = {all};
    }
    for (const Run& run : runs) {
      int left = kPeerColumns, right = -1;
      QVector<int> roles;
      if (run.texts != 0) {
        for (int col = 0; col < kPeerColumns; ++col) {
          if (run.texts & (1u << col)) {
            left = std::min(left, col);
            right = std::max(right, col);
          }
        }
        roles << Qt::DisplayRole << Qt::EditRole;
        if (run.texts & (1u << kLastSeenColumn)) roles << kLastSeenRole;
      }
      if (run.mark) {
        left = 0;
        right = kPeerColumns - 1;
        roles << kMarkRole << Qt::FontRole << Qt::ForegroundRole << Qt::BackgroundRole;
      }
      emit dataChanged(index(run.first, left), index(run.last, right), roles);
    }
  }
  version_ = nextVersion();
  return true;
}

int PeerTableModel::compare(int column, int left, int right) const {
  const PeerRecord& a = record(left);
  const PeerRecord& b = record(right);
  if (column == kIpColumn || column == kSockaddrColumn) {
    const quint64 ka = column == kIpColumn ? a.ipKey : a.sockKey;
    const quint64 kb = column == kIpColumn ? b.ipKey : b.sockKey;
    const bool ha = ka != PeerRecord::kNoKey, hb = kb != PeerRecord::kNoKey;
    if (ha && hb) return ka < kb ? -1 : ka > kb ? 1 : 0;
    if (ha || hb) return ha ? -1 : 1;
  }
  const QString& ta = a.cells[std::size_t(column)];
  const QString& tb = b.cells[std::size_t(column)];
  // Texts shared between rows (a mode, a time) are equal without a look.
  if (ta.constData() == tb.constData() && ta.size() == tb.size()) return 0;
  return QString::compare(ta, tb, Qt::CaseSensitive);
}

int PeerTableModel::seenSince(qint64 since) const {
  if (!seenKnown_) {
    seen_.clear();
    for (const PeerRecord& r : *rows_) {
      if (r.mark != PeerMark::gone && r.lastSeen != PeerRecord::kNoTime) seen_.push_back(r.lastSeen);
    }
    std::sort(seen_.begin(), seen_.end());
    seenKnown_ = true;
  }
  return static_cast<int>(seen_.end() - std::lower_bound(seen_.begin(), seen_.end(), since));
}

bool PeerTableModel::signalOnlineChanges(qint64 now, int threshold) {
  // Runs of neighbouring rows whose mark changed, a signal each. Beyond a
  // few, none: the marks are worked out as the view draws and no sort or
  // search reads them, so a repaint of the rows on screen shows them all,
  // where one signal over the whole table would cost the proxy and the
  // view a pass over every row.
  std::vector<std::pair<int, int>> runs;
  const int count = rowCount();
  for (int row = 0; row < count; ++row) {
    if (isOnlineAt(record(row), now, threshold) == record(row).onlineShown) continue;
    PeerRecord& r = rows()[std::size_t(row)];
    r.onlineShown = !r.onlineShown;
    if (!runs.empty() && runs.back().second == row - 1) {
      runs.back().second = row;
    } else {
      runs.emplace_back(row, row);
    }
  }
  if (runs.size() > 8) return true;
  for (const auto& [first, last] : runs) {
    emit dataChanged(index(first, 0), index(last, kPeerColumns - 1),
                     {Qt::DecorationRole, Qt::ForegroundRole, Qt::ToolTipRole});
  }
  return false;
}

double PeerTableModel::freshness() const {
  if (!addedAt_.isValid()) return 0;
  return std::max(0.0, 1.0 - static_cast<double>(addedAt_.elapsed()) / kFadeMs);
}

}  // namespace ui_statview
