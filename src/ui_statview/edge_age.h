// Ages of the edge's times, computed with their range checked. Every time
// the edge sends is outside input: now - last_seen overflows for a "never"
// of INT64_MIN, and a time of INT64_MAX would read "2147483647 天后".
#pragma once

#include <optional>

#include <QtGlobal>

namespace ui_statview {

// The seconds since the epoch the window shows as a time: 0001-01-02
// 00:00:00 UTC up to, not including, 9999-12-31 00:00:00 UTC, so that
// every one is a four-digit year in every time zone.
constexpr qint64 kFirstShownSecond = -62135510400;
constexpr qint64 kEndShownSecond = 253402214400;

// Whether seconds since the epoch lie in that range.
bool isShownSecond(qint64 seconds);

// How long before now the time then was, in seconds (negative: ahead of
// now). Nothing when either lies outside the range shown; within it the
// difference cannot overflow.
std::optional<qint64> secondsSince(qint64 then, qint64 now);

}  // namespace ui_statview
