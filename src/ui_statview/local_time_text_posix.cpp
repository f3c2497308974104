// The local time's offset where the C library's time zone (TZ, else
// /etc/localtime) is the system's: Qt's local time reads the same.
#include <QDateTime>

#include "local_time_text.h"

namespace ui_statview {

int localUtcOffset(qint64 msecs) {
  return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
}

}  // namespace ui_statview
