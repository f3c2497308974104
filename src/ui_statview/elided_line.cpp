#include "elided_line.h"

#include <QPalette>
#include <QSizePolicy>

namespace ui_statview {

ElidedLine::ElidedLine(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  // A long text must not widen the window: the label takes the width it is
  // given and cuts its text to it.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setMinimumWidth(1);
}

void ElidedLine::setLine(const QString& line, bool warning) {
  full_ = line;
  // A screen reader reads the whole line, not the cut one.
  setAccessibleName(line);
  if (warning != warning_) {
    warning_ = warning;
    QPalette p;
    if (warning) p.setColor(QPalette::WindowText, Qt::red);
    setPalette(p);
  }
  elide();
}

void ElidedLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLine::elide() {
  setText(fontMetrics().elidedText(full_, Qt::ElideRight, qMax(width(), 1)));
}

}  // namespace ui_statview
