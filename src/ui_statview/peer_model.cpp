#include "peer_model.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "peer_proxy.h"

namespace ui_statview {
namespace {

// A cell of a fetched table: a standard item that holds its text in a
// member. A standard item keeps every role's value in a list of its own,
// and setting one also makes a list of the roles that changed: two more
// allocations per item, and 60,000 items make a 10,000-peer table. Other
// roles, and any text set later, live in the standard item's list as
// usual.
class PeerItem : public QStandardItem {
 public:
  explicit PeerItem(const QString& text) : text_(text) {}

  QVariant data(int role) const override {
    if (ownText_ && (role == Qt::DisplayRole || role == Qt::EditRole)) return text_;
    return QStandardItem::data(role);
  }
  void setData(const QVariant& value, int role) override {
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
      ownText_ = false;
      text_.clear();
    }
    QStandardItem::setData(value, role);
  }
  int type() const override { return kPeerItemType; }
  QStandardItem* clone() const override { return new PeerItem(*this); }

 private:
  PeerItem(const PeerItem&) = default;

  QString text_;
  bool ownText_ = true;
};

}  // namespace

PeerTableModel::PeerTableModel(QObject* parent) : QStandardItemModel(0, kPeerColumns, parent) {
  connect(this, &QAbstractItemModel::dataChanged, this, &PeerTableModel::forgetDerived);
  connect(this, &QAbstractItemModel::rowsInserted, this, &PeerTableModel::forgetDerived);
  connect(this, &QAbstractItemModel::rowsRemoved, this, &PeerTableModel::forgetDerived);
  connect(this, &QAbstractItemModel::rowsMoved, this, &PeerTableModel::forgetDerived);
  connect(this, &QAbstractItemModel::columnsInserted, this, &PeerTableModel::forgetDerived);
  connect(this, &QAbstractItemModel::columnsRemoved, this, &PeerTableModel::forgetDerived);
  connect(this, &QAbstractItemModel::layoutChanged, this, &PeerTableModel::forgetDerived);
  connect(this, &QAbstractItemModel::modelReset, this, &PeerTableModel::forgetDerived);
}

QMap<int, QVariant> PeerTableModel::itemData(const QModelIndex& index) const {
  // The standard model reads an item's stored roles, not its data(), so a
  // PeerItem's text is added here.
  QMap<int, QVariant> roles = QStandardItemModel::itemData(index);
  const QVariant text = data(index, Qt::DisplayRole);
  if (text.isValid()) roles.insert(Qt::DisplayRole, text);
  return roles;
}

bool PeerTableModel::setItemData(const QModelIndex& index, const QMap<int, QVariant>& roles) {
  // Through setData, role by role, which a PeerItem takes as any item does;
  // the standard model would write the stored roles directly.
  return QAbstractItemModel::setItemData(index, roles);
}

void PeerTableModel::forgetDerived() {
  for (auto& r : ranks_) r = {};
  texts_.reset();
  seen_.reset();
  searchKnown_ = false;
  shown_ = {};
}

std::shared_ptr<const PeerTexts> PeerTableModel::searchTexts() const {
  if (!texts_) {
    auto texts = std::make_shared<PeerTexts>(static_cast<std::size_t>(rowCount()));
    const int columns = std::min(columnCount(), kPeerColumns);
    for (int r = 0; r < rowCount(); ++r) {
      for (int c = 0; c < columns; ++c) {
        const QStandardItem* cell = item(r, c);
        if (cell != nullptr) (*texts)[std::size_t(r)][std::size_t(c)] = cell->text();
      }
    }
    texts_ = std::move(texts);
  }
  return texts_;
}

int PeerTableModel::seenSince(qint64 since) const {
  if (!seen_) {
    std::vector<qint64> seen;
    if (columnCount() > kLastSeenColumn) {
      for (int r = 0; r < rowCount(); ++r) {
        const QStandardItem* cell = item(r, kLastSeenColumn);
        const QVariant time = cell != nullptr ? cell->data(kLastSeenRole) : QVariant();
        if (time.isValid()) seen.push_back(time.toLongLong());
      }
    }
    std::sort(seen.begin(), seen.end());
    seen_ = std::move(seen);
  }
  return static_cast<int>(seen_->end() - std::lower_bound(seen_->begin(), seen_->end(), since));
}

void PeerTableModel::keepSeenTimes(std::vector<qint64> seen) {
  std::sort(seen.begin(), seen.end());
  seen_ = std::move(seen);
}

void PeerTableModel::setSearchResult(std::vector<char> shown) {
  Q_ASSERT(shown.size() == static_cast<std::size_t>(rowCount()));
  shown_ = std::move(shown);
  searchKnown_ = true;
}

void PeerTableModel::computeSortRanks(int column) const {
  if (column < 0 || column >= kPeerColumns || columnCount() != kPeerColumns) return;
  const int rows = rowCount();
  std::vector<CellKey> keys;
  keys.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) keys.emplace_back(column, item(r, column)->text());
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
  std::vector<int>& rank = ranks_[column];
  rank.assign(order.size(), 0);
  for (std::size_t i = 1; i < order.size(); ++i) {
    const bool tie = !(keys[order[i - 1]] < keys[order[i]]);
    rank[order[i]] = rank[order[i - 1]] + (tie ? 0 : 1);
  }
}

QStringList peerHeaderLabels() {
  return {PeerTableModel::tr("设备名称"),          PeerTableModel::tr("通讯模式"),
          PeerTableModel::tr("tolvex mac地址"),     PeerTableModel::tr("tolvex 内网ip"),
          PeerTableModel::tr("本机对外通信ip:port"), PeerTableModel::tr("最近活动时间")};
}

std::vector<PeerRow> readPeerTable(netcat::JsonUDP& client) {
  // Each row becomes its cells as it arrives, while the rest of the answer
  // is still coming, and no copy of the answer is kept. The first bad row
  // is remembered rather than thrown from inside the read, so that the
  // answer is still received to its end and the client's checks (drops,
  // the edge's own error) come first, as for a whole answer.
  std::vector<PeerRow> peers;
  std::optional<netcat::ProtocolError> bad;
  LocalTimeText times;
  const netcat::CallOutcome outcome = client.read(
      "edges",
      [&](const simdjson::dom::object& row) {
        if (bad) return;
        try {
          peers.push_back(peerRow(row, peers.size() + 1, times));
        } catch (const netcat::ProtocolError& e) {
          bad = e;
        }
      },
      [&] {
        peers.clear();
        bad.reset();
      });
  if (outcome.subscribed) {
    throw netcat::ProtocolError("the edge answered the peer list with a subscription");
  }
  if (bad) throw *bad;
  return peers;
}

std::unique_ptr<PeerTableModel> buildPeerModel(const std::vector<PeerRow>& peers, int sortColumn) {
  auto model = std::make_unique<PeerTableModel>();
  model->setHorizontalHeaderLabels(peerHeaderLabels());
  // Appending from the last answer row gives the order that addDevice's
  // inserts at the top would, without their quadratic cost.
  // The items keep the default flags; the model makes them read-only.
  QList<QStandardItem*> items;
  auto texts = std::make_shared<PeerTexts>();
  texts->reserve(peers.size());
  std::vector<qint64> seen;
  seen.reserve(peers.size());
  for (std::size_t i = peers.size(); i-- > 0;) {
    texts->push_back(peers[i].cells);
    items.clear();
    for (const QString& text : peers[i].cells) items.append(new PeerItem(text));
    if (peers[i].lastSeen) {
      items[kLastSeenColumn]->setData(*peers[i].lastSeen, kLastSeenRole);
      seen.push_back(*peers[i].lastSeen);
    }
    model->appendRow(items);
  }
  model->computeSortRanks(sortColumn);
  // Kept past appendRow's signals, which drop what the model derived.
  model->keepSearchTexts(std::move(texts));
  model->keepSeenTimes(std::move(seen));
  return model;
}

}  // namespace ui_statview
