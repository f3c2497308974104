// The periodic refresh: fetch the edge's peers off the UI thread, install
// the new table behind the proxy without undoing what the user did, and
// show the outcome in the status line.
#include <iostream>

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtConcurrent/QtConcurrentRun>

#include "peer_cells.h"
#include "peer_fetch.h"
#include "peer_model.h"
#include "status_line.h"
#include "ui_statview.h"
#include "view_state.h"

namespace ui_statview {
namespace {

// Frees a replaced table model on a worker thread: 60,000 items of a large
// table take the UI thread tens of milliseconds to free. The proxy no
// longer refers to it; without a parent or a thread it takes no events.
void freeOffThread(QObject* model) {
  model->setParent(nullptr);
  model->moveToThread(nullptr);
  QtConcurrent::run([model] { delete model; });
}

}  // namespace

void Window::startRefresh() { fetch_->start(clientModel->filterRegExp(), clientModel->sortColumn()); }

void Window::installFetched() {
  PeerFetch::Result result = fetch_->take();
  if (result.model) {
    install(std::move(result.model));
  } else {
    refreshFailed(result.error);
  }
}

void Window::updateClientModel() {
  // The client serves one fetch at a time: the timer's comes first.
  if (fetch_->busy()) installFetched();
  startRefresh();
  installFetched();
}

void Window::install(std::unique_ptr<QStandardItemModel> model) {
  const ViewState state = ViewState::save(*clientView);
  model->setParent(this);
  QAbstractItemModel* replaced = clientModel->sourceModel();
  clientModel->setSourceModel(model.release());
  // Freed at once, so memory stays flat however long the window is open.
  if (replaced != nullptr && replaced->parent() == this) freeOffThread(replaced);
  state.restore(*clientView);

  updatedAt_ = QDateTime::currentDateTime();
  if (!failure_.isEmpty()) {
    failure_.clear();
    clientView->setPalette(livePalette_);
  }
  updateStatusLine();
}

void Window::refreshFailed(const QString& message) {
  // The last good rows stay on screen, greyed, and the next tick tries
  // again.
  std::cerr << "tolvexa-monitor: refresh failed: " << message.toStdString() << std::endl;
  if (failure_.isEmpty()) {
    QPalette stale = livePalette_;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      stale.setColor(group, QPalette::Text, stale.color(QPalette::Disabled, QPalette::Text));
    }
    clientView->setPalette(stale);
  }
  failure_ = message;
  updateStatusLine();
}

void Window::updateStatusLine() {
  const QAbstractItemModel* table = clientModel->sourceModel();
  if (table == nullptr) {
    if (failure_.isEmpty()) {
      statusLabel->showWaiting(edgeName_);
    } else {
      statusLabel->showNoAnswer(edgeName_, startedAt_, failure_);
    }
    return;
  }
  const int shown = clientModel->rowCount();
  const int total = table->rowCount();
  if (failure_.isEmpty()) {
    statusLabel->showListed(shown, total, updatedAt_);
  } else {
    statusLabel->showStale(shown, total, updatedAt_, failure_);
  }
}

QStandardItemModel* Window::updateDeviceStatModel() {
  // A fetch the timer started must be done with the client first; its
  // result is still installed when its signal arrives.
  fetch_->wait();
  std::unique_ptr<PeerTableModel> model =
      buildPeerModel(readPeerTable(client_), clientModel->filterRegExp(), clientModel->sortColumn());
  model->setParent(this);
  return model.release();
}

void Window::addDevice(QStandardItemModel* model, const QString& name, const QString& mode,
                       const QString& mac, const QString& ip, const QString& sockaddr,
                       const QString& uptime) {
  model->insertRow(0, rowItems({name, mode, mac, ip, sockaddr, uptime}));
}

}  // namespace ui_statview
