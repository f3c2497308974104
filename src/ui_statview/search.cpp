// The search field: matching runs on worker threads (PeerSearch) against
// the table's rows; the proxy keeps the rows found, by the serials of
// their texts, so a keystroke never waits for the matching of a large
// table, a newer pattern abandons an older one, and a refresh meanwhile
// leaves the result good for every row whose texts it did not change.
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTimer>

#include "peer_model.h"
#include "peer_proxy.h"
#include "peer_search.h"
#include "ui_statview.h"

namespace ui_statview {
namespace {

// How long a keystroke waits for its search: a table of a thousand peers
// or so is matched within it, and its rows show with the key.
constexpr std::chrono::milliseconds kWaitInKeystroke{8};

}  // namespace

void Window::filterRegExpChanged() {
  if (tooSlow_ && *tooSlow_ != filterPatternLineEdit->text()) tooSlow_.reset();
  searchTable();
}

void Window::searchTable() {
  const QString text = filterPatternLineEdit->text();
  const QRegularExpression pattern = searchPattern(text);
  search_->cancel();
  searchingQuietly_->stop();
  // Outcomes known without matching: an empty pattern shows every row, an
  // invalid one none, and one given up as too slow every row. The proxy
  // takes the pattern while it still shows the rows on screen, so it
  // finds nothing to change; the new rows then come in one new layout.
  // Row by row, hiding most of 100,000 rows would hold the window for
  // seconds.
  if (text.isEmpty() || (tooSlow_ && *tooSlow_ == text)) {
    clientModel->setFilterRegularExpression(pattern);
    proxy()->showAll();
  } else if (!pattern.isValid()) {
    clientModel->setFilterRegularExpression(pattern);
    proxy()->showNone();
  } else {
    search_->start(table_->snapshot(), pattern);
    if (!search_->wait(kWaitInKeystroke)) searchingQuietly_->start();
  }
  updateStatusLine();
}

void Window::searchFinished(const SearchResult& result) {
  searchingQuietly_->stop();
  clientModel->setFilterRegularExpression(result.pattern);
  if (result.tooSlow) {
    tooSlow_ = result.pattern.pattern();
    proxy()->showAll();
  } else {
    proxy()->showMatches(result.pattern, result.shown, result.hidden, result.rowSerials,
                         result.rowShown);
  }
  updateStatusLine();
}

}  // namespace ui_statview
