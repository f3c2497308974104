// Where the window first opens: its own size where the screen has room, and
// never more than the screen's available area (the desktop less its task
// bar), centred on it. At 150 % on a 1280×800 screen the 900 logical pixels
// the window asks for are 1350 device pixels, wider than the screen; Qt
// gives the available area in the same logical pixels, so the two compare
// at any scale.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace ui_statview {

// The frame's size is not known before the window is shown: frame, the
// room the title bar and borders take around the contents, is left free
// as well.
// The window's contents' rectangle, as QWidget::setGeometry() takes it.
QRect firstGeometry(const QSize& wanted, const QRect& available, const QMargins& frame);

}  // namespace ui_statview
