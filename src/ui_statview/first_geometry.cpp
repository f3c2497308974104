/*
 * Shrinks the wanted size to the available area less the frame, at least 1×1, and centres it
 * there.
 */
#include "first_geometry.h"

namespace ui_statview {

QRect firstGeometry(const QSize& wanted, const QRect& available, const QMargins& frame) {
  const QRect room = available.marginsRemoved(frame);
  const QSize size = wanted.boundedTo(room.size()).expandedTo(QSize(1, 1));
  QRect placed(QPoint(), size);
  placed.moveCenter(room.center());
  return placed;
}

}  // namespace ui_statview
