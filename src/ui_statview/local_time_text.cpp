#include "local_time_text.h"

#include <limits>

#include <QDateTime>

namespace ui_statview {
namespace {

constexpr qint64 kMsecsPerDay = 86400000;
// 1970-01-01 and 2100-01-01, UTC: the days the cache of offsets keeps.
constexpr qint64 kFastFirst = 0;
constexpr qint64 kFastEnd = 4102444800000LL;
constexpr int kMixedDay = std::numeric_limits<int>::min();
// 0000-03-01 and 10000-01-01 00:00:00 as wall-clock milliseconds: the
// range wallText writes.
constexpr qint64 kWallFirst = -62162035200000LL;
constexpr qint64 kWallEnd = 253402300800000LL;

// Writes value as `digits` decimal digits, zero-padded.
QChar* putDigits(QChar* out, unsigned value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = QChar(u'0' + value % 10);
    value /= 10;
  }
  return out + digits;
}

// "yyyy-MM-dd hh:mm:ss" of a count of milliseconds since 1970-01-01
// 00:00:00, as a calendar on the wall reads it (proleptic Gregorian), for
// any instant from 0000-03-01 to the end of 9999. The date is H. Hinnant's
// civil_from_days; written by hand because this runs for every peer of
// every refresh, and snprintf and QDateTime's calendar were most of a
// row's cost.
QString wallText(qint64 msecs) {
  const qint64 days = (msecs >= 0 ? msecs : msecs - (kMsecsPerDay - 1)) / kMsecsPerDay;
  const auto secondOfDay = static_cast<unsigned>((msecs - days * kMsecsPerDay) / 1000);
  // Days counted from 0000-03-01, so that a leap day ends its year.
  const qint64 z = days + 719468;
  const qint64 era = z / 146097;
  const auto dayOfEra = static_cast<unsigned>(z - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 is March
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const auto year = static_cast<unsigned>(era * 400 + yearOfEra + (month <= 2 ? 1 : 0));

  QString text(19, Qt::Uninitialized);
  QChar* out = text.data();
  out = putDigits(out, year, 4);
  *out++ = u'-';
  out = putDigits(out, month, 2);
  *out++ = u'-';
  out = putDigits(out, day, 2);
  *out++ = u' ';
  out = putDigits(out, secondOfDay / 3600, 2);
  *out++ = u':';
  out = putDigits(out, secondOfDay / 60 % 60, 2);
  *out++ = u':';
  putDigits(out, secondOfDay % 60, 2);
  return text;
}

// The text of an instant shifted by its offset. Qt writes the wall times
// beyond wallText's range, as a UTC time, so that no time zone is asked
// again.
QString shiftedText(qint64 msecs, int offset) {
  const qint64 wall = msecs + offset * 1000LL;
  if (wall >= kWallFirst && wall < kWallEnd) return wallText(wall);
  return QDateTime::fromMSecsSinceEpoch(wall, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

}  // namespace

QString localTimeText(qint64 msecs) { return shiftedText(msecs, localUtcOffset(msecs)); }

QString LocalTimeText::format(qint64 msecs) {
  if (msecs < kFastFirst || msecs >= kFastEnd) return localTimeText(msecs);

  const qint64 day = msecs / kMsecsPerDay;
  auto it = dayOffsets_.find(day);
  if (it == dayOffsets_.end()) {
    const int first = localUtcOffset(day * kMsecsPerDay);
    const int last = localUtcOffset((day + 1) * kMsecsPerDay - 1000);
    it = dayOffsets_.emplace(day, first == last ? first : kMixedDay).first;
  }
  if (it->second == kMixedDay) return localTimeText(msecs);

  return wallText(msecs + it->second * 1000LL);
}

}  // namespace ui_statview
