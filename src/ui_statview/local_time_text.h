// The window's one conversion from an instant to local date and time: the
// peer table's column, the status line and a peer's details all show their
// times through it, so that they agree in every time zone.
#pragma once

#include <unordered_map>

#include <QString>
#include <QtGlobal>

namespace ui_statview {

// The local time's offset from UTC, in seconds, at the instant msecs
// (milliseconds since 1970-01-01 00:00:00 UTC), as the system's time zone
// has it. One file per platform: on Windows the zone is the system's own
// (the one the clock in the taskbar and GetLocalTime use), which the C
// runtime does not follow when TZ is set to a name it cannot read.
int localUtcOffset(qint64 msecs);

// "yyyy-MM-dd hh:mm:ss" of the instant msecs in local time. For one time
// at a time; many at once go through LocalTimeText.
QString localTimeText(qint64 msecs);

// The same texts as localTimeText, at a fraction of its cost for many
// instants: peers' times cluster within minutes, so this asks for the UTC
// offset only at the two ends of each UTC day it meets, and formats the
// shifted time itself. A day whose ends differ (a daylight-saving change)
// asks for each instant's own offset. Built per refresh, so a change of
// the system's time zone shows at the next refresh.
class LocalTimeText {
 public:
  QString format(qint64 msecs);

 private:
  // UTC day number -> offset from UTC in seconds, or kMixedDay.
  std::unordered_map<qint64, int> dayOffsets_;
};

}  // namespace ui_statview
