#include "status_line.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QStringList>

#include "local_time_text.h"
#include "ui_statview/user_language.h"
#include "netcat.h"

namespace ui_statview {
namespace {

// The date is left out on the day itself, so that the line stays short.
// Local time as the peer table shows it: through the instant, never the
// QDateTime's own date and time.
QString timeText(const QDateTime& t) {
  const QString text = localTimeText(t.toMSecsSinceEpoch());
  if (text.leftRef(10) == localTimeText(QDateTime::currentMSecsSinceEpoch()).leftRef(10)) {
    return text.mid(11);
  }
  return text;
}

// To the minute, in the same local time as the table's times; the date
// only when it is not today.
QString minuteText(const QDateTime& t) {
  QString text = timeText(t);
  text.chop(3);  // ":ss"
  return text;
}

QString countText(int shown, int total) {
  // The count of all peers decides the plural, in a language that has one.
  if (shown == total) return StatusLine::tr("共 %n 个客户端", nullptr, total);
  return StatusLine::tr("显示 %1 / %n 个客户端", nullptr, total).arg(shown);
}

// A failure's message can carry the edge's own text: it goes through the
// module's one escaping rule, so it stays one line and cannot steer
// anything.
QString oneLine(const QString& text) {
  return QString::fromStdString(netcat::one_line(text.toStdString()));
}

// The message with each of its lines escaped on its own.
QString escapedLines(const QString& message) {
  QStringList lines = message.split(QLatin1Char('\n'));
  for (QString& line : lines) line = oneLine(line);
  return lines.join(QLatin1Char('\n'));
}

// The edge's own error word: kept short, the whole is in the tooltip.
QString edgeErrorCause(const netcat::EdgeError& e, bool keyGiven) {
  if (e.word() == netcat::kBadauth) {
    // Told in the window's own terms: a window started from the menu has
    // no command line to give a password on.
    return keyGiven ? StatusLine::tr("管理密码被拒绝（设置 → 管理密码）")
                    : StatusLine::tr("需要管理密码（设置 → 管理密码）");
  }
  constexpr int kMaxShown = 32;
  QString text = QString::fromStdString(netcat::one_line(e.word()));
  if (text.size() > kMaxShown) text = text.left(kMaxShown - 1) + QStringLiteral("…");
  return StatusLine::tr("边缘节点报错：%1").arg(text);
}

// Qt's message for an invalid pattern, translated where Qt's translation
// has it. Its messages are PCRE's, in English: a Chinese window that meets
// one Qt left untranslated says in its own words where the pattern fails.
QString searchErrorText(const StatusLine::State& s) {
  static const QRegularExpression latinOnly(QStringLiteral("^[\\x00-\\x7f]*$"));
  if (windowLanguage() != QLatin1String("zh_CN") || !latinOnly.match(s.searchError).hasMatch()) {
    return s.searchError;
  }
  if (s.searchErrorOffset < 0 || s.searchErrorOffset >= s.searchLength) {
    return StatusLine::tr("末尾不完整");
  }
  return StatusLine::tr("第 %1 个字符处有误").arg(s.searchErrorOffset + 1);
}

}  // namespace

FailureText describeFailure(const std::exception_ptr& failure, bool keyGiven) {
  FailureText out;
  try {
    std::rethrow_exception(failure);
  } catch (const netcat::Unreachable& e) {
    out = {StatusLine::tr("边缘节点未运行或端口不对（设置 → 端口）"), QString::fromUtf8(e.what())};
  } catch (const netcat::SocketError& e) {
    out = {StatusLine::tr("网络出错"), QString::fromUtf8(e.what())};
  } catch (const netcat::Timeout& e) {
    out = {StatusLine::tr("边缘节点无应答"), QString::fromUtf8(e.what())};
  } catch (const netcat::CallTooLong& e) {
    // The edge answers, but its answer does not end within the bound.
    out = {StatusLine::tr("边缘节点应答超时未完"), QString::fromUtf8(e.what())};
  } catch (const netcat::DatagramsDropped& e) {
    out = {StatusLine::tr("数据报被系统丢弃 (rmem_max)"), QString::fromUtf8(e.what())};
  } catch (const netcat::Cancelled& e) {
    // Only the window cancels its fetch, as it closes.
    out = {StatusLine::tr("已取消"), QString::fromUtf8(e.what())};
  } catch (const netcat::EdgeError& e) {
    out = {edgeErrorCause(e, keyGiven), QString::fromUtf8(e.what())};
  } catch (const netcat::ProtocolError& e) {
    out = {StatusLine::tr("应答格式错误"), QString::fromUtf8(e.what())};
  } catch (const std::exception& e) {
    out = {StatusLine::tr("刷新出错"), QString::fromUtf8(e.what())};
  } catch (...) {
    out = {StatusLine::tr("刷新出错"), QStringLiteral("unknown failure")};
  }
  out.message = escapedLines(out.message);
  return out;
}

StatusLine::StatusLine(QWidget* parent) : ElidedLine(parent) {}

void StatusLine::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const QString line = fullText();
  const QString message = message_;
  menu->addAction(tr("复制状态"), [line] { QGuiApplication::clipboard()->setText(line); });
  QAction* copyMessage = menu->addAction(tr("复制错误信息"), [message] {
    QGuiApplication::clipboard()->setText(message);
  });
  copyMessage->setEnabled(!message.isEmpty());
  menu->popup(event->globalPos());
}

void StatusLine::setState(const State& s) {
  QString line;
  if (!s.hasTable && !s.failure) {
    line = tr("正在等待 %1 上的边缘节点应答…").arg(s.edge);
    if (s.waitingSeconds) line += tr("（已 %1 秒）").arg(*s.waitingSeconds);
  } else if (!s.hasTable) {
    line = tr("未能从 %1 取得列表（自 %2 起）：%3")
               .arg(s.edge, timeText(s.since), s.failure->cause);
  } else {
    QString count = countText(s.shown, s.total);
    if (s.online && s.stale) {
      // The count was true at the last answer, not now, and the line says
      // when: "截至 10:42，10 个在线", which also tells the update's time.
      count += tr("，截至 %1，%2 个在线").arg(minuteText(s.updated)).arg(*s.online);
    } else if (s.online) {
      count += tr("，%1 个在线").arg(*s.online);
    }
    if (s.added > 0 || s.gone > 0) count += tr("，+%1 −%2").arg(s.added).arg(s.gone);
    line = s.online && s.stale ? count : tr("%1，更新于 %2").arg(count, timeText(s.updated));
    // The address is left to the tooltip here, for the line to fit.
    if (s.failure) line += tr("；刷新失败：%1").arg(s.failure->cause);
  }
  if (s.waitingSeconds && (s.hasTable || s.failure)) {
    line += tr("；正在等待应答（已 %1 秒）").arg(*s.waitingSeconds);
  }
  switch (s.search) {
    case Search::filters:
      break;
    case Search::searching:
      line += tr("；正在搜索…");
      break;
    case Search::invalid:
      line += tr("；搜索式无效：%1").arg(searchErrorText(s));
      break;
    case Search::tooSlow:
      line += tr("；搜索超过 1 秒，已放弃，显示全部行");
      break;
  }

  message_ = s.failure ? s.failure->message : QString();
  setLine(line, s.failure.has_value() || s.waitingSeconds.has_value());
  setAccessibleName(tr("状态：%1").arg(line));
  // The whole line on hover, and under it the failure's own message, line
  // for line.
  QString tip = QStringLiteral("<p>%1</p>").arg(line.toHtmlEscaped());
  if (s.failure) {
    tip += QStringLiteral("<p>%1</p>").arg(tr("边缘节点：%1").arg(s.edge).toHtmlEscaped());
    tip += QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>")
               .arg(message_.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
  }
  setToolTip(tip);
}

}  // namespace ui_statview
