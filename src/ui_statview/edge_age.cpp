#include "edge_age.h"

namespace ui_statview {

bool isShownSecond(qint64 seconds) {
  return seconds >= kFirstShownSecond && seconds < kEndShownSecond;
}

std::optional<qint64> secondsSince(qint64 then, qint64 now) {
  if (!isShownSecond(then) || !isShownSecond(now)) return std::nullopt;
  // Both within some 3.2e11 s of each other: far inside qint64.
  return now - then;
}

}  // namespace ui_statview
