// The periodic refresh: fetch the edge's peers, build a fresh table model
// and install it behind the proxy.
#include <iostream>
#include <iterator>
#include <memory>
#include <vector>

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStringList>
#include <QTreeView>

#include "netcat.h"
#include "peer_cells.h"
#include "ui_statview.h"

namespace ui_statview {
namespace {

// Widths of columns 0 to 4 in pixels; the last column stretches.
constexpr int kColumnWidths[] = {100, 80, 150, 150, 180};

QStringList headerLabels() {
  return {QStringLiteral("设备名称"),          QStringLiteral("通讯模式"),
          QStringLiteral("tolvex mac地址"),     QStringLiteral("tolvex 内网ip"),
          QStringLiteral("本机对外通信ip:port"), QStringLiteral("最近活动时间")};
}

}  // namespace

void Window::updateClientModel() {
  QStandardItemModel* model = nullptr;
  try {
    model = updateDeviceStatModel();
  } catch (const std::exception& e) {
    // Nothing in the window changes: the last good rows stay on screen and
    // the next tick tries again.
    std::cerr << "tolvexa-monitor: refresh failed: " << e.what() << std::endl;
    return;
  }

  QAbstractItemModel* replaced = clientModel->sourceModel();
  clientModel->setSourceModel(model);
  // Freed at once (the proxy no longer refers to it), so memory stays flat
  // however long the window is open.
  if (replaced != nullptr && replaced->parent() == this) delete replaced;

  for (int c = 0; c < static_cast<int>(std::size(kColumnWidths)); ++c) {
    clientView->setColumnWidth(c, kColumnWidths[c]);
  }
}

QStandardItemModel* Window::updateDeviceStatModel() {
  // Owned by the window once returned; freed here if the refresh fails.
  auto model = std::make_unique<QStandardItemModel>(0, kPeerColumns, this);
  model->setHorizontalHeaderLabels(headerLabels());

  const netcat::CallOutcome outcome = client_.read("edges");
  if (outcome.subscribed) {
    throw netcat::ProtocolError("the edge answered the peer list with a subscription");
  }

  // Every row is checked, in answer order, before any item exists, so a
  // failure names the first bad row and leaves nothing half built.
  const netcat::Rows& rows = outcome.rows;
  std::vector<PeerCells> cells;
  cells.reserve(rows.size());
  LocalTimeText times;
  for (std::size_t i = 0; i < rows.size(); ++i) cells.push_back(peerCells(rows[i], i + 1, times));

  // Appending from the last answer row gives the order that addDevice's
  // inserts at the top would, without their quadratic cost.
  for (auto it = cells.rbegin(); it != cells.rend(); ++it) model->appendRow(rowItems(*it));
  return model.release();
}

void Window::addDevice(QStandardItemModel* model, const QString& name, const QString& mode,
                       const QString& mac, const QString& ip, const QString& sockaddr,
                       const QString& uptime) {
  model->insertRow(0, rowItems({name, mode, mac, ip, sockaddr, uptime}));
}

}  // namespace ui_statview
