#include "peer_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "peer_proxy.h"

namespace ui_statview {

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

void PeerTableModel::forgetDerived() {
  for (auto& r : ranks_) r = {};
  searchKnown_ = false;
  shown_ = {};
}

void PeerTableModel::computeSearch(const QRegExp& search) {
  // The proxy's own test, on a copy of the pattern of this thread's own.
  QRegExp pattern = search;
  const int rows = rowCount();
  shown_.assign(static_cast<std::size_t>(rows), pattern.isEmpty());
  if (!pattern.isEmpty()) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columnCount() && !shown_[r]; ++c) {
        shown_[r] = item(r, c)->text().contains(pattern);
      }
    }
  }
  search_ = search;
  searchKnown_ = true;
}

void PeerTableModel::computeSortRanks() {
  if (columnCount() != kPeerColumns) return;
  const int rows = rowCount();
  std::vector<int> order(static_cast<std::size_t>(rows));
  for (int c = 0; c < kPeerColumns; ++c) {
    std::vector<CellKey> keys;
    keys.reserve(order.size());
    for (int r = 0; r < rows; ++r) keys.emplace_back(c, item(r, c)->text());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    std::vector<int>& rank = ranks_[c];
    rank.assign(order.size(), 0);
    for (std::size_t i = 1; i < order.size(); ++i) {
      const bool tie = !(keys[order[i - 1]] < keys[order[i]]);
      rank[order[i]] = rank[order[i - 1]] + (tie ? 0 : 1);
    }
  }
}

QStringList peerHeaderLabels() {
  return {QStringLiteral("设备名称"),          QStringLiteral("通讯模式"),
          QStringLiteral("tolvex mac地址"),     QStringLiteral("tolvex 内网ip"),
          QStringLiteral("本机对外通信ip:port"), QStringLiteral("最近活动时间")};
}

netcat::Rows readPeerRows(netcat::JsonUDP& client) {
  netcat::CallOutcome outcome = client.read("edges");
  if (outcome.subscribed) {
    throw netcat::ProtocolError("the edge answered the peer list with a subscription");
  }
  return std::move(outcome.rows);
}

std::unique_ptr<PeerTableModel> buildPeerModel(const netcat::Rows& rows, const QRegExp& search) {
  auto model = std::make_unique<PeerTableModel>();
  model->setHorizontalHeaderLabels(peerHeaderLabels());

  std::vector<PeerCells> cells;
  cells.reserve(rows.size());
  LocalTimeText times;
  for (std::size_t i = 0; i < rows.size(); ++i) cells.push_back(peerCells(rows[i], i + 1, times));

  // Appending from the last answer row gives the order that addDevice's
  // inserts at the top would, without their quadratic cost.
  for (std::size_t i = rows.size(); i-- > 0;) {
    QList<QStandardItem*> items = rowItems(cells[i]);
    // peerCells has checked that "last_seen" is null or a number in range.
    const nlohmann::json& lastSeen = rows[i].at("last_seen");
    if (lastSeen.is_number()) {
      items[kLastSeenColumn]->setData(
          static_cast<qint64>(std::floor(lastSeen.get<double>())), kLastSeenRole);
    }
    model->appendRow(items);
  }
  model->computeSortRanks();
  model->computeSearch(search);
  return model;
}

}  // namespace ui_statview
