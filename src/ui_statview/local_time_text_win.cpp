// The local time's offset on Windows, from the system's time zone. Qt's
// local time goes through the C runtime, which follows TZ when it is set
// and reads only its own form of it ("CST-8"): a TZ such as
// "Asia/Shanghai" reads there as UTC, while the system's clock (and Wine's,
// which takes its zone from the same TZ) shows UTC+8. The system's zone is
// the one every other time on the desktop uses.
#include <windows.h>

#include <algorithm>

#include "local_time_text.h"

namespace ui_statview {
namespace {

// Milliseconds from 1601-01-01 (FILETIME's epoch) to 1970-01-01.
constexpr qint64 kFileTimeEpoch = 11644473600000LL;
// The instants a SYSTEMTIME holds (FILETIME below 2^63), with a day to
// spare at each end, so that the local time of either end is one too.
constexpr qint64 kFirst = -kFileTimeEpoch + 86400000LL;
constexpr qint64 kLast = 0x7fffffffffffffffLL / 10000 - kFileTimeEpoch - 86400000LL;

qint64 fileTimeMsecs(const FILETIME& t) {
  ULARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = t.dwHighDateTime;
  return static_cast<qint64>(v.QuadPart / 10000);
}

}  // namespace

int localUtcOffset(qint64 msecs) {
  // Outside what Windows converts, the offset of the nearest end.
  const qint64 at = std::clamp(msecs, kFirst, kLast);
  ULARGE_INTEGER v;
  v.QuadPart = static_cast<ULONGLONG>(at + kFileTimeEpoch) * 10000;
  FILETIME utcFile;
  utcFile.dwLowDateTime = v.LowPart;
  utcFile.dwHighDateTime = v.HighPart;
  SYSTEMTIME utc;
  SYSTEMTIME local;
  FILETIME localFile;
  // The active zone's rules for the year of the instant.
  if (!FileTimeToSystemTime(&utcFile, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
      !SystemTimeToFileTime(&local, &localFile)) {
    return 0;
  }
  return static_cast<int>((fileTimeMsecs(localFile) - fileTimeMsecs(utcFile)) / 1000);
}

}  // namespace ui_statview
