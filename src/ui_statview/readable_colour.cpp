#include "readable_colour.h"

#include <algorithm>
#include <cmath>

namespace ui_statview {
namespace {

double channel(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
  const QColor rgb = c.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
         0.0722 * channel(rgb.blueF());
}

QColor mix(const QColor& from, const QColor& to, double t) {
  const QColor a = from.toRgb();
  const QColor b = to.toRgb();
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t);
}

// A translucent colour (Qt's own placeholder text is the text at half
// alpha) is read as it is drawn: over each background.
bool readableOn(const QColor& colour, std::initializer_list<QColor> backgrounds) {
  return std::all_of(backgrounds.begin(), backgrounds.end(), [&](const QColor& b) {
    QColor opaque = colour.toRgb();
    opaque.setAlpha(255);
    return contrastRatio(mix(b, opaque, colour.alphaF()), b) >= kReadableContrast;
  });
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableMuted(std::initializer_list<QColor> candidates, const QColor& text,
                     std::initializer_list<QColor> backgrounds) {
  for (const QColor& c : candidates) {
    if (c.isValid() && readableOn(c, backgrounds)) return c.toRgb();
  }
  if (!readableOn(text, backgrounds) || backgrounds.size() == 0) return text.toRgb();
  // Contrast falls as the mix nears the background: the largest share that
  // keeps it, found by halving (the steps below one 8-bit level).
  const QColor toward = *backgrounds.begin();
  double readable = 0;
  double unreadable = 1;
  for (int i = 0; i < 12; ++i) {
    const double t = (readable + unreadable) / 2;
    (readableOn(mix(text, toward, t), backgrounds) ? readable : unreadable) = t;
  }
  // Rounded to 8 bits as drawn, the colour must still hold the bound: a
  // level nearer the text where rounding lost it.
  for (; readable > 0; readable -= 1.0 / 256) {
    QColor muted = mix(text, toward, readable).toRgb();
    muted.setRgb(muted.red(), muted.green(), muted.blue());
    if (readableOn(muted, backgrounds)) return muted;
  }
  return text.toRgb();
}

QColor mutedRowText(const QPalette& palette) {
  // One palette at a time is asked for, as the view paints.
  static qint64 cachedKey = -1;
  static QColor cached;
  if (palette.cacheKey() == cachedKey) return cached;
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  const QColor alternate = palette.color(QPalette::Active, QPalette::AlternateBase);
  cached = readableMuted({palette.color(QPalette::Active, QPalette::PlaceholderText),
                          palette.color(QPalette::Disabled, QPalette::Text)},
                         palette.color(QPalette::Active, QPalette::Text), {base, alternate});
  cachedKey = palette.cacheKey();
  return cached;
}

}  // namespace ui_statview
