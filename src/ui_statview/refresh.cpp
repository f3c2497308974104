// The periodic refresh: fetch the edge's peers off the UI thread, install
// the new table behind the proxy without undoing what the user did, and
// show the outcome in the status line.
#include <exception>
#include <iostream>

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

#include "peer_cells.h"
#include "peer_fetch.h"
#include "peer_model.h"
#include "status_line.h"
#include "ui_statview.h"
#include "view_state.h"

namespace ui_statview {
namespace {

// The message a failure carries.
QString messageOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}

}  // namespace

void Window::startRefresh() {
  // A tick while a fetch is out does nothing: the client serves one at a
  // time, and that fetch's answer is about to show.
  if (!fetch_->busy()) fetch_->start(clientModel->filterRegExp(), clientModel->sortColumn());
}

void Window::installFetched() {
  PeerFetch::Result result = fetch_->take();
  if (result.model) {
    install(std::move(result.model));
  } else {
    refreshFailed(result.failure);
  }
}

void Window::updateClientModel() {
  std::unique_ptr<QStandardItemModel> model;
  try {
    model.reset(updateDeviceStatModel());
  } catch (...) {
    refreshFailed(std::current_exception());
    return;
  }
  install(std::move(model));
}

void Window::install(std::unique_ptr<QStandardItemModel> model) {
  const ViewState state = ViewState::save(*clientView);
  model->setParent(this);
  QAbstractItemModel* replaced = clientModel->sourceModel();
  clientModel->setSourceModel(model.release());
  // Freed by the next fetch, so memory stays flat however long the window
  // is open; freeing a large table would hold up the UI thread.
  if (replaced != nullptr && replaced->parent() == this) {
    replaced->setParent(nullptr);
    fetch_->dispose(replaced);
  }
  state.restore(*clientView);

  updatedAt_ = QDateTime::currentDateTime();
  if (!failure_.isEmpty()) {
    failure_.clear();
    clientView->setPalette(livePalette_);
  }
  updateStatusLine();
}

void Window::refreshFailed(std::exception_ptr failure) {
  // The last good rows stay on screen, greyed, and the next tick tries
  // again.
  const QString message = messageOf(failure);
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
  // The client serves one fetch at a time: one the timer started is
  // finished, and installed, first.
  if (fetch_->busy()) installFetched();
  fetch_->start(clientModel->filterRegExp(), clientModel->sortColumn());
  PeerFetch::Result result = fetch_->take();
  if (result.failure) std::rethrow_exception(result.failure);
  result.model->setParent(this);
  return result.model.release();
}

void Window::addDevice(QStandardItemModel* model, const QString& name, const QString& mode,
                       const QString& mac, const QString& ip, const QString& sockaddr,
                       const QString& uptime) {
  model->insertRow(0, rowItems({name, mode, mac, ip, sockaddr, uptime}));
}

}  // namespace ui_statview
