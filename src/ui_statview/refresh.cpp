// The periodic refresh: fetch the edge's peers off the UI thread, install
// the new table behind the proxy without undoing what the user did, and
// show the outcome in the status line.
#include <exception>
#include <iostream>

#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include "peer_cells.h"
#include "peer_fetch.h"
#include "peer_model.h"
#include "peer_proxy.h"
#include "peer_search.h"
#include "status_line.h"
#include "supernodes.h"
#include "ui_statview.h"
#include "view_state.h"

namespace ui_statview {
namespace {

// Ticks with the timer's fetch still out after which the rows are stale.
constexpr int kStaleTicks = 2;

}  // namespace

void Window::startRefresh() {
  if (!fetch_->busy()) {
    fetch_->start(clientModel->sortColumn(), target());
    fetchClock_.start();
    ticksWhileFetching_ = 0;
    return;
  }
  // A tick while a fetch is out sends nothing: the client serves one at a
  // time. An edge that takes two refresh intervals to answer (or to fail,
  // up to the client's bound of a call) leaves rows older than they look:
  // they are greyed, and the line says how long the fetch has waited.
  if (++ticksWhileFetching_ >= kStaleTicks) {
    greyRows(true);
    updateStatusLine();
  }
}

void Window::installFetched() {
  ticksWhileFetching_ = 0;
  PeerFetch::Result result = fetch_->take();
  showSupernodes(result.supernodes, result.supernodeFailure);
  if (result.model) {
    searchThenInstall(std::move(result.model));
  } else {
    refreshFailed(result.failure);
  }
}

std::optional<PeerFetchTarget> Window::target() const {
  if (!ownsTarget_) return std::nullopt;
  return PeerFetchTarget{port_, key_};
}

bool Window::keyGiven() const { return ownsTarget_ ? key_.has_value() : client_.key.has_value(); }

void Window::showSupernodes(const std::vector<SupernodeRow>& rows,
                            const std::exception_ptr& failure) {
  if (failure) {
    supernodeLabel->showFailure(describeFailure(failure, keyGiven()));
  } else {
    supernodeLabel->showRows(rows);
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
  searchThenInstall(std::move(model));
  finishSearch();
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
  failure_ = nullptr;
  greyRows(false);
  updateStatusLine();
}

void Window::refreshFailed(const std::exception_ptr& failure) {
  // The last good rows stay on screen, greyed, and the next tick tries
  // again. A table fetched earlier and still waiting for its search is
  // older than this failure: it is dropped.
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    std::cerr << "tolvexa-monitor: refresh failed: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "tolvexa-monitor: refresh failed" << std::endl;
  }
  if (pending_) {
    pending_.reset();
    searchNextTable();
  }
  greyRows(true);
  failure_ = failure;
  updateStatusLine();
  // The online marks follow the clock: the rows still on screen are drawn
  // again with their peers' ages now.
  clientView->viewport()->update();
}

void Window::greyRows(bool stale) {
  if (stale == greyed_) return;
  greyed_ = stale;
  if (!stale) {
    clientView->setPalette(livePalette_);
    return;
  }
  // Every row greyed, the selected ones too: their highlight would
  // otherwise look live.
  QPalette greyed = livePalette_;
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    for (auto role : {QPalette::Text, QPalette::Highlight, QPalette::HighlightedText}) {
      greyed.setColor(group, role, greyed.color(QPalette::Disabled, role));
    }
  }
  clientView->setPalette(greyed);
}

void Window::updateStatusLine() {
  StatusLine::State state;
  state.edge = edgeName_;
  state.since = startedAt_;
  if (failure_) state.failure = describeFailure(failure_, keyGiven());
  if (ticksWhileFetching_ >= kStaleTicks) {
    state.waitingSeconds = static_cast<int>(fetchClock_.elapsed() / 1000);
  }
  const QAbstractItemModel* table = clientModel->sourceModel();
  if (table != nullptr) {
    state.hasTable = true;
    state.shown = clientModel->rowCount();
    state.total = table->rowCount();
    state.updated = updatedAt_;
    if (const auto* peers = qobject_cast<const PeerTableModel*>(table)) {
      const int threshold = static_cast<const PeerProxy*>(clientModel)->onlineThreshold();
      state.online = peers->seenSince(QDateTime::currentSecsSinceEpoch() - threshold);
    }
  }
  const QRegExp pattern(filterPatternLineEdit->text(), Qt::CaseInsensitive, QRegExp::RegExp);
  if (!pattern.isValid()) {
    state.search = StatusLine::Search::invalid;
    state.searchError = pattern.errorString();
  } else if (tooSlow_ && *tooSlow_ == pattern) {
    state.search = StatusLine::Search::tooSlow;
  } else if (search_->busy() && !searchingQuietly_->isActive()) {
    state.search = StatusLine::Search::searching;
  }
  statusLabel->setState(state);
}

QStandardItemModel* Window::updateDeviceStatModel() {
  // The client serves one fetch at a time: one the timer started is
  // finished, and installed, first.
  if (fetch_->busy()) installFetched();
  fetch_->start(clientModel->sortColumn(), target());
  PeerFetch::Result result = fetch_->take();
  showSupernodes(result.supernodes, result.supernodeFailure);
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
