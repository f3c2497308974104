#include "local_time_text.h"

#include <limits>

#include <QDateTime>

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

  return wallText(msecs + it->second * 1000LL);
}

}  // namespace ui_statview
