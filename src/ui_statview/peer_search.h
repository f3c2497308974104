// Matching the search pattern against a peer table's texts off the UI
// thread, so that typing never waits for 100,000 rows of regular
// expression matching, and a pattern that matches too slowly is given up
// after a fixed time instead of freezing the window.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QObject>
#include <QRegExp>
#include <QThreadPool>

#include "peer_cells.h"

namespace ui_statview {

// The cell texts of a table, row by row in model order. Immutable once
// shared: QStrings are implicitly shared, so this costs a pointer per cell
// and can be read by any thread.
using PeerTexts = std::vector<PeerCells>;

// Whether pattern matches somewhere in the text of at least one of a
// row's cells, for rows [begin, end) of texts: 1 shown, 0 hidden, written
// to shown[begin..end). pattern must be this thread's own copy (QRegExp
// keeps its match state in the object). Stops early, returning false,
// when keepGoing() says so; it is asked every few cells.
template <typename KeepGoing>
bool matchRows(const PeerTexts& texts, QRegExp& pattern, std::size_t begin, std::size_t end,
               char* shown, KeepGoing&& keepGoing) {
  int sinceAsked = 0;
  for (std::size_t r = begin; r < end; ++r) {
    char found = 0;
    for (const QString& cell : texts[r]) {
      if (++sinceAsked == 16) {
        sinceAsked = 0;
        if (!keepGoing()) return false;
      }
      if (pattern.indexIn(cell) != -1) {
        found = 1;
        break;
      }
    }
    shown[r] = found;
  }
  return true;
}

// What one search gave for one table.
struct SearchResult {
  std::shared_ptr<const PeerTexts> texts;  // the table it was run on
  QRegExp pattern;
  std::vector<char> shown;  // per row; empty when tooSlow
  bool tooSlow = false;     // ran out of time and was given up
};

class PeerSearch : public QObject {
  Q_OBJECT

 public:
  // How long one search may match before it is given up.
  static constexpr std::chrono::milliseconds kBudget{1000};

  explicit PeerSearch(QObject* parent = nullptr);
  // Abandons the search that is out and waits for its threads, which stop
  // within a cell's match.
  ~PeerSearch() override;

  // Matches pattern (valid, not empty) against texts on worker threads. A
  // search that is still out is abandoned: its result never arrives.
  void start(std::shared_ptr<const PeerTexts> texts, const QRegExp& pattern);
  // Abandons the search that is out, if any.
  void cancel();
  bool busy() const { return job_ != nullptr; }
  // Waits up to timeout for the search that is out; when it ends in time,
  // returns true and finished() has been emitted before this returns.
  bool wait(std::chrono::milliseconds timeout);

 signals:
  // The search that was out has ended, in time or given up.
  void finished(const SearchResult& result);

 private:
  struct Job;
  static void runPart(const std::shared_ptr<Job>& job, std::size_t part, std::size_t begin,
                      std::size_t end);
  void deliver(std::shared_ptr<Job> job);

  QThreadPool threads_;
  std::shared_ptr<Job> job_;
};

}  // namespace ui_statview
