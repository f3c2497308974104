// The line under the search field that says what the table shows: how many
// peers, when they were fetched, or since when and why the list has not
// been updated, and what the search does when it cannot simply filter.
#pragma once

#include <exception>
#include <optional>

#include <QDateTime>
#include <QString>

#include "elided_line.h"

namespace ui_statview {

// A failed refresh as the status line tells it.
struct FailureText {
  // A few words of Chinese naming the kind of failure and what to do.
  QString cause;
  // The failure's whole message, line for line; control characters other
  // than the line breaks are written as escapes ("\u001b").
  QString message;
};

// Names failure by its type (and the edge's own error code): keyGiven says
// whether the window sent a management password, so that a refused one is
// told apart from a missing one.
FailureText describeFailure(const std::exception_ptr& failure, bool keyGiven);

class StatusLine : public ElidedLine {
  Q_OBJECT

 public:
  enum class Search { filters, searching, invalid, tooSlow };

  // Everything the line tells.
  struct State {
    QString edge;  // "127.0.0.1:5644"
    bool hasTable = false;
    int shown = 0;
    int total = 0;
    // Peers of the whole table online now; unknown for a table without
    // times.
    std::optional<int> online;
    // Peers new and gone in the latest refresh.
    int added = 0;
    int gone = 0;
    QDateTime updated;  // of the table on screen
    // The edge has not answered since updated: online counts as of then.
    bool stale = false;
    QDateTime since;    // start-up, while there is no table
    std::optional<FailureText> failure;  // of the latest refresh
    // How long a fetch out for two refresh intervals or more has waited.
    std::optional<int> waitingSeconds;
    Search search = Search::filters;
    QString searchError;  // why the pattern is invalid, in Qt's words
    int searchErrorOffset = -1;  // where in the pattern (UTF-16 units)
    int searchLength = 0;        // of the whole pattern
  };

  explicit StatusLine(QWidget* parent = nullptr);

  void setState(const State& state);

  // The latest failure's whole message, empty after a success. The line
  // is red (isWarning()) while the list is not up to date: a failure, or a
  // fetch out too long.
  const QString& failureMessage() const { return message_; }

 protected:
  // A menu that copies the line, or the failure's whole message.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QString message_;
};

}  // namespace ui_statview
