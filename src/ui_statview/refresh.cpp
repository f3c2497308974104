// The periodic refresh: fetch the edge's peers and match them against the
// table off the UI thread, apply the difference to the window's one table
// (the view keeps what the user did through its persistent indexes), and
// show the outcome in the status line.
#include <algorithm>
#include <exception>
#include <iostream>
#include <iterator>

#include <QLineEdit>
#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>

#include "peer_cells.h"
#include "peer_details.h"
#include "peer_fetch.h"
#include "peer_header.h"
#include "peer_model.h"
#include "peer_proxy.h"
#include "peer_search.h"
#include "readable_colour.h"
#include "status_line.h"
#include "supernodes.h"
#include "ui_statview.h"

namespace ui_statview {
namespace {

// Ticks with the timer's fetch still out after which the rows are stale.
constexpr int kStaleTicks = 2;

// The MACs of the peers whose details are open, for the fetch about to
// start; those dialogs then wait for its answer.
QStringList watchDetails(const QWidget* window) {
  QStringList macs;
  for (PeerDetails* open : window->findChildren<PeerDetails*>()) {
    open->setAsked(true);
    macs << open->mac();
  }
  return macs;
}

}  // namespace

void Window::startRefresh() {
  if (!fetch_->busy()) {
    fetch_->start(*table_, target(), watchDetails(this));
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
  if (result.changes) {
    applyChanges(std::move(*result.changes));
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
  try {
    updateDeviceStatModel();
  } catch (...) {
    refreshFailed(std::current_exception());
  }
}

PeerProxy* Window::proxy() const { return static_cast<PeerProxy*>(clientModel); }

void Window::applyChanges(PeerChanges changes) {
  const bool first = !table_->filled();
  const int added = changes.added;
  const int gone = changes.gone;
  const std::vector<PeerMembers> details = std::move(changes.details);
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // A table changed since the fetch set out (addDevice) refuses the
  // change; the next refresh matches the answer against it anew.
  if (!table_->apply(std::move(changes), now, proxy()->onlineThreshold())) return;

  // The first answer sizes the columns to what they show; after that the
  // widths are the user's.
  if (first) {
    header_->restoreColumns();
    header_->fitAll();
  }
  // Open details follow their peers; a peer not in the answer is gone. A
  // dialog opened while this fetch was out waits for the next.
  for (PeerDetails* open : findChildren<PeerDetails*>()) {
    if (!open->asked()) continue;
    const auto found = std::find_if(details.begin(), details.end(),
                                    [open](const PeerMembers& d) { return d.mac == open->mac(); });
    if (found != details.end()) {
      open->showMembers(found->members);
    } else {
      open->peerGone();
    }
  }
  added_ = added;
  gone_ = gone;
  if (added > 0) fadeTimer_->start();
  // The online marks follow the clock: rows whose mark changed since are
  // signalled, each alone.
  if (table_->signalOnlineChanges(now, proxy()->onlineThreshold())) clientView->viewport()->update();


  updatedAt_ = QDateTime::currentDateTimeUtc();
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
  greyRows(true);
  failure_ = failure;
  updateStatusLine();
  // The online marks follow the clock: the rows still on screen whose
  // mark changed are drawn again.
  if (table_->signalOnlineChanges(QDateTime::currentSecsSinceEpoch(), proxy()->onlineThreshold())) {
    clientView->viewport()->update();
  }
}

void Window::greyRows(bool stale) {
  if (stale == greyed_) return;
  greyed_ = stale;
  proxy()->setStaleSince(stale && updatedAt_.isValid()
                             ? std::optional<qint64>(updatedAt_.toSecsSinceEpoch())
                             : std::nullopt);
  clientView->viewport()->update();
  if (!stale) {
    clientView->setPalette(livePalette_);
    return;
  }
  // Every row greyed, the selected ones too: their highlight would
  // otherwise look live. Greyed text stays readable on the rows' and the
  // highlight's backgrounds.
  QPalette greyed = livePalette_;
  const QColor text = mutedRowText(livePalette_);
  const QColor highlight = livePalette_.color(QPalette::Disabled, QPalette::Highlight);
  const QColor highlightedText =
      readableMuted({livePalette_.color(QPalette::Disabled, QPalette::HighlightedText)},
                    livePalette_.color(QPalette::Active, QPalette::HighlightedText), {highlight});
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    greyed.setColor(group, QPalette::Text, text);
    greyed.setColor(group, QPalette::Highlight, highlight);
    greyed.setColor(group, QPalette::HighlightedText, highlightedText);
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
  if (table_->filled()) {
    state.hasTable = true;
    // Rows kept for peers gone are not counted among the peers.
    int goneShown = 0;
    if (table_->goneRows() > 0) {
      for (int r = 0; r < table_->rowCount(); ++r) {
        if (table_->record(r).mark == PeerMark::gone &&
            clientModel->mapFromSource(table_->index(r, 0)).isValid()) {
          ++goneShown;
        }
      }
    }
    state.shown = clientModel->rowCount() - goneShown;
    state.total = table_->rowCount() - table_->goneRows();
    state.added = added_;
    state.gone = gone_;
    state.updated = updatedAt_;
    // While the list is stale the count is that of its last answer, and the
    // line says so.
    state.stale = greyed_;
    const qint64 asOf = greyed_ ? updatedAt_.toSecsSinceEpoch() : QDateTime::currentSecsSinceEpoch();
    state.online = table_->seenSince(asOf - proxy()->onlineThreshold());
  }
  const QString text = filterPatternLineEdit->text();
  const QRegularExpression pattern = searchPattern(text);
  if (!pattern.isValid()) {
    state.search = StatusLine::Search::invalid;
    state.searchError = pattern.errorString();
    state.searchErrorOffset = pattern.patternErrorOffset();
    state.searchLength = text.size();
  } else if (tooSlow_ && *tooSlow_ == text) {
    state.search = StatusLine::Search::tooSlow;
  } else if (search_->busy() && !searchingQuietly_->isActive()) {
    state.search = StatusLine::Search::searching;
  }
  statusLabel->setState(state);
}

PeerTableModel* Window::updateDeviceStatModel() {
  // The client serves one fetch at a time: one the timer started is
  // finished, and applied, first.
  if (fetch_->busy()) installFetched();
  fetch_->start(*table_, target(), watchDetails(this));
  PeerFetch::Result result = fetch_->take();
  showSupernodes(result.supernodes, result.supernodeFailure);
  if (result.failure) std::rethrow_exception(result.failure);
  applyChanges(std::move(*result.changes));
  return table_;
}

void Window::addDevice(QAbstractItemModel* model, const QString& name, const QString& mode,
                       const QString& mac, const QString& ip, const QString& sockaddr,
                       const QString& uptime) {
  if (!model->insertRow(0)) return;
  const QString texts[] = {name, mode, mac, ip, sockaddr, uptime};
  for (int c = 0; c < kPeerColumns; ++c) model->setData(model->index(0, c), texts[c]);
}

}  // namespace ui_statview
