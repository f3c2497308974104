// Muted text that stays readable: a colour for offline, gone and greyed
// rows with a contrast of at least 4.5:1 (the usual bound for body text)
// against every background the rows are drawn on.
#pragma once

#include <initializer_list>

#include <QColor>
#include <QPalette>

namespace ui_statview {

constexpr double kReadableContrast = 4.5;

// The contrast ratio of two colours, 1 to 21, from their relative
// luminance (sRGB, alpha ignored).
double contrastRatio(const QColor& a, const QColor& b);

// The first of candidates with the contrast against every background; else
// text mixed towards the first background as far as the contrast allows,
// which text itself bounds (when even text lacks it, text).
QColor readableMuted(std::initializer_list<QColor> candidates, const QColor& text,
                     std::initializer_list<QColor> backgrounds);

// The muted text of rows drawn in palette: its placeholder text or its
// disabled text where they are dark (or light) enough against the base and
// the alternate base, else one worked out from its text colour. Cached for
// the application's palette, which it is asked for at every paint.
QColor mutedRowText(const QPalette& palette);

}  // namespace ui_statview
