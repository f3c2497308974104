#include "local_time_text.h"

#include <cstdio>
#include <limits>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace ui_statview {
namespace {

constexpr qint64 kMsecsPerDay = 86400000;
// 1970-01-01 and 2100-01-01, UTC: four-digit years and times that every
// platform's local-time functions accept.
constexpr qint64 kFastFirst = 0;
constexpr qint64 kFastEnd = 4102444800000LL;
constexpr int kMixedDay = std::numeric_limits<int>::min();

int offsetAt(qint64 msecs) {
  return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
}

}  // namespace

QString LocalTimeText::slowFormat(qint64 msecs) {
  return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime)
      .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString LocalTimeText::format(qint64 msecs) {
  if (msecs < kFastFirst || msecs >= kFastEnd) return slowFormat(msecs);

  const qint64 day = msecs / kMsecsPerDay;
  auto it = dayOffsets_.find(day);
  if (it == dayOffsets_.end()) {
    const int first = offsetAt(day * kMsecsPerDay);
    const int last = offsetAt((day + 1) * kMsecsPerDay - 1000);
    it = dayOffsets_.emplace(day, first == last ? first : kMixedDay).first;
  }
  if (it->second == kMixedDay) return slowFormat(msecs);

  const QDateTime shifted = QDateTime::fromMSecsSinceEpoch(msecs + it->second * 1000LL, Qt::UTC);
  const QDate d = shifted.date();
  const QTime t = shifted.time();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                t.hour(), t.minute(), t.second());
  return QString::fromLatin1(text);
}

}  // namespace ui_statview
