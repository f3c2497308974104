// Local date-and-time texts for many instants at once.
#pragma once

#include <unordered_map>

#include <QString>
#include <QtGlobal>

namespace ui_statview {

// Gives exactly the text of
//   QDateTime::fromMSecsSinceEpoch(msecs).toString("yyyy-MM-dd hh:mm:ss")
// at a fraction of its cost. Qt 5 asks the system for local time on every
// conversion (most of a table row's cost); peers' times cluster
// within minutes, so this asks only for the UTC offset at the two ends of
// each UTC day it meets, and formats the shifted UTC time itself. A day
// whose ends differ (a daylight-saving change) and instants outside
// 1970..2099 take Qt's own conversion. Built per refresh, so a change of
// the system's time zone shows at the next refresh.
class LocalTimeText {
 public:
  QString format(qint64 msecs);

 private:
  static QString slowFormat(qint64 msecs);

  // UTC day number -> offset from UTC in seconds, or kMixedDay.
  std::unordered_map<qint64, int> dayOffsets_;
};

}  // namespace ui_statview
