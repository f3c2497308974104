#include "status_line.h"

#include <QPalette>
#include <QSizePolicy>

#include "netcat.h"

namespace ui_statview {
namespace {

QString timeText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

QString countText(int shown, int total) {
  if (shown == total) return QStringLiteral("共 %1 个客户端").arg(total);
  return QStringLiteral("显示 %1 个，共 %2 个客户端").arg(shown).arg(total);
}

// A failure's message can carry the edge's own text: it goes through the
// module's one escaping rule, so it stays one line and cannot steer
// anything.
QString oneLine(const QString& text) {
  return QString::fromStdString(netcat::one_line(text.toStdString()));
}

}  // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  // A long message must not widen the window: the label takes the width it
  // is given and cuts its text to it.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setMinimumWidth(1);
}

void StatusLine::showWaiting(const QString& edge) {
  setLine(QStringLiteral("正在等待 %1 上的边缘节点应答…").arg(edge), false);
}

void StatusLine::showListed(int shown, int total, const QDateTime& updated) {
  setLine(QStringLiteral("%1，更新于 %2").arg(countText(shown, total), timeText(updated)), false);
}

void StatusLine::showStale(int shown, int total, const QDateTime& updated, const QString& why) {
  setLine(QStringLiteral("%1，自 %2 起未能更新：%3")
              .arg(countText(shown, total), timeText(updated), oneLine(why)),
          true);
}

void StatusLine::showNoAnswer(const QString& edge, const QDateTime& since, const QString& why) {
  setLine(QStringLiteral("自 %1 起未能从 %2 上的边缘节点取得列表：%3")
              .arg(timeText(since), edge, oneLine(why)),
          true);
}

void StatusLine::setLine(const QString& text, bool warning) {
  full_ = text;
  if (warning != warning_) {
    warning_ = warning;
    QPalette p = palette();
    if (warning) {
      p.setColor(QPalette::WindowText, Qt::red);
    } else {
      p = QPalette();
    }
    setPalette(p);
  }
  // The whole text, wrapped, on hover: it may be too long for the line.
  setToolTip(QStringLiteral("<p>%1</p>").arg(full_.toHtmlEscaped()));
  elide();
}

void StatusLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void StatusLine::elide() {
  setText(fontMetrics().elidedText(full_, Qt::ElideRight, qMax(width(), 1)));
}

}  // namespace ui_statview
