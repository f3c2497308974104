// The search field: matching runs on worker threads (PeerSearch) against
// the texts of the table that is to show next; the proxy only reads the
// rows found, which the table records, so a keystroke never waits for the
// matching of a large table, and a newer pattern abandons an older one.
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTimer>

#include "peer_model.h"
#include "peer_search.h"
#include "ui_statview.h"

namespace ui_statview {
namespace {

// How long a keystroke waits for its search: a table of a thousand peers
// or so is matched within it, and its rows show with the key.
constexpr std::chrono::milliseconds kWaitInKeystroke{8};

}  // namespace

void Window::filterRegExpChanged() {
  const QRegExp pattern(filterPatternLineEdit->text(), Qt::CaseInsensitive, QRegExp::RegExp);
  if (tooSlow_ && *tooSlow_ != pattern) tooSlow_.reset();
  searchNextTable();
}

PeerTableModel* Window::nextTable() const {
  if (pending_) return pending_.get();
  return qobject_cast<PeerTableModel*>(clientModel->sourceModel());
}

void Window::searchNextTable() {
  const QRegExp pattern(filterPatternLineEdit->text(), Qt::CaseInsensitive, QRegExp::RegExp);
  search_->cancel();
  searchingQuietly_->stop();
  PeerTableModel* table = nextTable();
  if (table == nullptr) {
    // No table, or one the proxy matches itself.
    clientModel->setFilterRegExp(pattern);
    updateStatusLine();
    return;
  }
  // Outcomes known without matching: an empty pattern shows every row, an
  // invalid one none, and one given up as too slow every row.
  if (pattern.isEmpty() || !pattern.isValid() || (tooSlow_ && *tooSlow_ == pattern)) {
    showSearched(pattern, std::vector<char>(table->searchTexts()->size(), pattern.isValid()));
    return;
  }
  search_->start(table->searchTexts(), pattern);
  if (!search_->wait(kWaitInKeystroke)) {
    searchingQuietly_->start();
    updateStatusLine();
  }
}

void Window::searchFinished(const SearchResult& result) {
  PeerTableModel* table = nextTable();
  if (table == nullptr || result.texts != table->searchTexts()) return;
  if (result.tooSlow) {
    tooSlow_ = result.pattern;
    showSearched(result.pattern, std::vector<char>(result.texts->size(), 1));
  } else {
    showSearched(result.pattern, result.shown);
  }
}

void Window::showSearched(const QRegExp& pattern, std::vector<char> shown) {
  searchingQuietly_->stop();
  PeerTableModel* table = nextTable();
  if (pending_) {
    table->setSearchResult(std::move(shown));
    install(std::move(pending_));
    // Only the pattern the proxy keeps changes: no row does.
    if (clientModel->filterRegExp() != pattern) clientModel->setFilterRegExp(pattern);
  } else {
    // The proxy takes the pattern while the table still records the rows
    // on screen, so it finds nothing to change; the new rows then come in
    // one new layout. Row by row, hiding most of 100,000 rows would hold
    // the window for seconds.
    clientModel->setFilterRegExp(pattern);
    table->setSearchResult(std::move(shown));
    clientModel->invalidate();
  }
  updateStatusLine();
}

void Window::searchThenInstall(std::unique_ptr<QStandardItemModel> model) {
  if (qobject_cast<PeerTableModel*>(model.get()) == nullptr) {
    install(std::move(model));
    return;
  }
  pending_.reset(static_cast<PeerTableModel*>(model.release()));
  searchNextTable();
}

void Window::finishSearch() {
  while (search_->busy()) search_->wait(2 * PeerSearch::kBudget);
}

}  // namespace ui_statview
