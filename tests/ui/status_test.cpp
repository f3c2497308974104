// The status line under the search field, and the age in the last-seen
// cell's tooltip.
#include <QDateTime>
#include <QHelpEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolTip>

#include "ui_fixture.h"
#include "ui_statview/peer_proxy.h"

namespace ui_test {
namespace {

using testing_support::reply;
using testing_support::send;

class Status : public WindowTest {
 protected:
  QString edgeName() { return QStringLiteral("127.0.0.1:%1").arg(edge.client().port); }

  void failWith(const std::string& message) {
    edge.setScript([message](const Request& r) {
      return std::vector<Action>{send(reply(r.tag, "error", {{"error", message}}))};
    });
    captureStderr([&] { window.updateClientModel(); });
  }

  // The line, with every date and time as T.
  QString line() const {
    QString text = window.statusLabel->fullText();
    return text.replace(QRegularExpression("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"), "T");
  }
};

TEST_F(Status, SaysWhatTheListIsAndSinceWhenItIsStale) {
  EXPECT_EQ(line(), "正在等待 " + edgeName() + " 上的边缘节点应答…");
  EXPECT_FALSE(window.statusLabel->isWarning());

  failWith("not ready");
  EXPECT_EQ(line(), "自 T 起未能从 " + edgeName() + " 上的边缘节点取得列表：Error: not ready");
  EXPECT_TRUE(window.statusLabel->isWarning());

  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0), peer("beta", "pSp", "10.0.0.2/24", 0)});
  window.updateClientModel();
  EXPECT_EQ(line(), "共 2 个客户端，更新于 T");
  EXPECT_FALSE(window.statusLabel->isWarning());
  const QString updated = window.statusLabel->fullText().right(19);
  EXPECT_LE(std::abs(QDateTime::fromString(updated, "yyyy-MM-dd hh:mm:ss")
                         .secsTo(QDateTime::currentDateTime())),
            5);

  QTest::keyClicks(window.filterPatternLineEdit, "psp");
  EXPECT_EQ(line(), "显示 1 个，共 2 个客户端，更新于 T");

  failWith("gone");
  EXPECT_EQ(line(), "显示 1 个，共 2 个客户端，自 T 起未能更新：Error: gone");
  EXPECT_TRUE(window.statusLabel->fullText().contains(updated)) << "since the last success";
  EXPECT_TRUE(window.statusLabel->isWarning());

  window.filterPatternLineEdit->clear();
  EXPECT_EQ(line(), "共 2 个客户端，自 T 起未能更新：Error: gone");
}

TEST_F(Status, EdgeTextStaysOneLineAndALongMessageDoesNotWidenTheWindow) {
  window.show();
  const int minimumWidth = window.minimumSizeHint().width();
  failWith("a\nb\r\x1b[31mc\td" + std::string(900, 'x'));
  const QString text = window.statusLabel->fullText();
  EXPECT_TRUE(text.contains("a\\nb\\r\\u001b[31mc\\td")) << text.toStdString();
  EXPECT_FALSE(text.contains(QChar('\n')));
  EXPECT_FALSE(text.contains(QChar(0x1b)));
  EXPECT_EQ(window.minimumSizeHint().width(), minimumWidth);
  EXPECT_LT(window.statusLabel->text().size(), text.size()) << "cut to the line's width";
  EXPECT_TRUE(window.statusLabel->toolTip().contains("xxxxxxxxxx")) << "the whole text on hover";
}

using Tooltip = WindowTest;

TEST_F(Tooltip, AgeInItsLargestWholeUnit) {
  const struct {
    qint64 seconds;
    const char* text;
  } cases[] = {
      {0, "0 秒前"},        {59, "59 秒前"},        {60, "1 分钟前"},   {3599, "59 分钟前"},
      {3600, "1 小时前"},   {86399, "23 小时前"},   {86400, "1 天前"},  {400 * 86400 + 5, "400 天前"},
      // A time ahead of ours (a peer's fast clock) is told as such, never
      // as an age.
      {-1, "1 秒后"},       {-30, "30 秒后"},       {-7200, "2 小时后"}, {-3 * 86400, "3 天后"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui_statview::ageText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
  }
}

TEST_F(Tooltip, LastSeenCellTellsItsAgeOnHover) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  edge.answerRows({peer("ahead", "pSp", "10.0.0.3/24", now + 2 * 3600 + 600),
                   peer("old", "p2p", "10.0.0.1/24", now - 3 * 3600 - 1800),
                   peer("never", "pSp", "10.0.0.2/24", nullptr)});
  window.updateClientModel();
  ASSERT_EQ(shownColumn(window), QStringList({"old", "never", "ahead"}));

  const QPoint at = cellCenter(window, 0, 5);
  QHelpEvent event(QEvent::ToolTip, at, window.clientView->viewport()->mapToGlobal(at));
  QApplication::sendEvent(window.clientView->viewport(), &event);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "3 小时前");
  EXPECT_EQ(window.clientView->model()->index(2, 5).data(Qt::ToolTipRole).toString(), "2 小时后")
      << "a peer whose clock is ahead of ours";

  // What a hover elsewhere would show: nothing.
  const QAbstractItemModel* shown = window.clientView->model();
  EXPECT_FALSE(shown->index(1, 5).data(Qt::ToolTipRole).isValid()) << "a null last_seen";
  EXPECT_FALSE(shown->index(0, 4).data(Qt::ToolTipRole).isValid()) << "another column";
}

}  // namespace
}  // namespace ui_test
