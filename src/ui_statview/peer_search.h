// Matching the search pattern against the peer table's texts off the UI
// thread, so that typing never waits for 100,000 rows of regular
// expression matching, and a pattern that matches too slowly is given up
// after a fixed time instead of freezing the window.
#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include <QObject>
#include <QRegularExpression>
#include <QThreadPool>

#include "peer_model.h"

namespace ui_statview {

// The search field's text as the pattern it stands for: a regular
// expression matched anywhere in a cell's text, case ignored.
QRegularExpression searchPattern(const QString& text);

// The text a pattern matches when it is plain text (no character that
// means more than itself), such as a name typed into the field; empty
// for any other pattern.
QString literalOf(const QRegularExpression& pattern);

// Whether pattern matches somewhere in cell; literal is literalOf(pattern).
// Plain text is looked for as text, case ignored, which is what the
// expression would match, without a match object for every cell. The
// table's texts are decoded into well-formed UTF-16, so the matcher need
// not check them again for each match.
inline bool cellMatches(const QRegularExpression& pattern, const QString& literal,
                        const QString& cell) {
  if (!literal.isEmpty()) return cell.contains(literal, Qt::CaseInsensitive);
  return pattern
      .match(cell, 0, QRegularExpression::NormalMatch,
             QRegularExpression::DontCheckSubjectStringMatchOption)
      .hasMatch();
}

// Whether pattern matches somewhere in the text of at least one of a
// row's cells, for rows [begin, end) of rows: 1 shown, 0 hidden, written
// to shown[begin..end). Stops early, returning false, when keepGoing()
// says so; it is asked every few cells.
template <typename KeepGoing>
bool matchRows(const PeerRows& rows, const QRegularExpression& pattern, std::size_t begin,
               std::size_t end, char* shown, KeepGoing&& keepGoing) {
  const QString literal = literalOf(pattern);
  int sinceAsked = 0;
  for (std::size_t r = begin; r < end; ++r) {
    char found = 0;
    for (const QString& cell : rows[r].cells) {
      if (++sinceAsked == 16) {
        sinceAsked = 0;
        if (!keepGoing()) return false;
      }
      if (cellMatches(pattern, literal, cell)) {
        found = 1;
        break;
      }
    }
    shown[r] = found;
  }
  return true;
}

// What one search gave: the serials of the rows it found and of those it
// passed over, each sorted.
struct SearchResult {
  QRegularExpression pattern;
  std::vector<quint32> shown, hidden;  // empty when tooSlow
  // Row by row of the table searched: each row's serial, and whether it
  // shows.
  std::vector<quint32> rowSerials;
  std::vector<char> rowShown;
  bool tooSlow = false;                // ran out of time and was given up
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

  // Matches pattern (valid, not empty) against rows on worker threads. A
  // search that is still out is abandoned: its result never arrives.
  void start(std::shared_ptr<const PeerRows> rows, const QRegularExpression& pattern);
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
  static void runPart(const std::shared_ptr<Job>& job, std::size_t begin, std::size_t end);
  void deliver(std::shared_ptr<Job> job);

  QThreadPool threads_;
  std::shared_ptr<Job> job_;
};

}  // namespace ui_statview
