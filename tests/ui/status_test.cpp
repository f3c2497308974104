// The status line under the search field, and the age in the last-seen
// cell's tooltip.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QHelpEvent>
#include <QMenu>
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

  // The line, with every time (and date) as T.
  QString line() const {
    QString text = window.statusLabel->fullText();
    return text.replace(QRegularExpression("(\\d{4}-\\d\\d-\\d\\d )?\\d\\d:\\d\\d:\\d\\d"), "T");
  }
};

TEST_F(Status, SaysWhatTheListIsAndSinceWhenItIsStale) {
  EXPECT_EQ(line(), "正在等待 " + edgeName() + " 上的边缘节点应答…");
  EXPECT_FALSE(window.statusLabel->isWarning());

  failWith("not ready");
  EXPECT_EQ(line(), "未能从 " + edgeName() + " 取得列表（自 T 起）：边缘节点报错：not ready");
  EXPECT_TRUE(window.statusLabel->isWarning());

  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0), peer("beta", "pSp", "10.0.0.2/24", 0)});
  window.updateClientModel();
  EXPECT_EQ(line(), "共 2 个客户端，0 个在线，更新于 T");
  EXPECT_FALSE(window.statusLabel->isWarning());
  EXPECT_EQ(window.statusLabel->failureMessage(), "");
  const QString updated = window.statusLabel->fullText().right(8);
  EXPECT_LE(std::abs(QTime::fromString(updated, "hh:mm:ss").secsTo(QTime::currentTime())), 5)
      << "today's time without the date";

  QTest::keyClicks(window.filterPatternLineEdit, "psp");
  waitForSearch(window);
  EXPECT_EQ(line(), "显示 1 / 2 个客户端，0 个在线，更新于 T");

  failWith("gone");
  // The count is that of the last success, and the line says as of when.
  EXPECT_EQ(window.statusLabel->fullText(),
            "显示 1 / 2 个客户端，截至 " + updated.left(5) + "，0 个在线；刷新失败：边缘节点报错：gone");
  EXPECT_TRUE(window.statusLabel->isWarning());

  // An invalid pattern is told apart from one that finds nothing.
  window.filterPatternLineEdit->clear();
  QTest::keyClicks(window.filterPatternLineEdit, "zulu");
  waitForSearch(window);
  EXPECT_FALSE(line().contains("搜索式无效")) << line().toStdString();
  window.filterPatternLineEdit->clear();
  QTest::keyClicks(window.filterPatternLineEdit, "(");
  EXPECT_EQ(shownColumn(window), QStringList());
  // No translation of Qt's is loaded here: its English message gives way
  // to the window's own words, which say where the pattern fails.
  EXPECT_EQ(line(), "显示 0 / 2 个客户端，截至 " + updated.left(5) + "，0 个在线；刷新失败：边缘节点报错：gone；搜索式无效：末尾不完整")
      << line().toStdString();
  window.filterPatternLineEdit->setText("a**");
  EXPECT_TRUE(line().endsWith("；搜索式无效：第 3 个字符处有误")) << line().toStdString();
}

// Each kind of failure gets its own short cause: what a user can do about
// it, in words the line has room for. The cause follows the type and the
// edge's word, never the message's text.
TEST(StatusCause, FromTheFailuresType) {
  const struct {
    std::exception_ptr failure;
    bool keyGiven;
    const char* cause;
  } cases[] = {
      {std::make_exception_ptr(netcat::Unreachable("cannot reach")), false,
       "边缘节点未运行或端口不对（设置 → 端口）"},
      {std::make_exception_ptr(netcat::SocketError("Permission denied")), false, "网络出错"},
      {std::make_exception_ptr(netcat::Timeout("timed out")), false, "边缘节点无应答"},
      {std::make_exception_ptr(netcat::CallTooLong("did not finish")), false, "边缘节点应答超时未完"},
      {std::make_exception_ptr(netcat::DatagramsDropped("dropped")), false,
       "数据报被系统丢弃 (rmem_max)"},
      {std::make_exception_ptr(netcat::EdgeError("badauth")), false,
       "需要管理密码（设置 → 管理密码）"},
      {std::make_exception_ptr(netcat::EdgeError("badauth")), true,
       "管理密码被拒绝（设置 → 管理密码）"},
      {std::make_exception_ptr(netcat::EdgeError("badauthority")), true,
       "边缘节点报错：badauthority"},
      {std::make_exception_ptr(netcat::EdgeError("a\x1b[31m" + std::string(80, 'x'))), false,
       "边缘节点报错：a\\u001b[31mxxxxxxxxxxxxxxxxxxxx…"},
      // Only the edge's reply is its word: a message that reads like one is
      // a broken reply.
      {std::make_exception_ptr(netcat::ProtocolError("Error: badauth")), false, "应答格式错误"},
      {std::make_exception_ptr(netcat::ProtocolError("reply datagram is not JSON")), false,
       "应答格式错误"},
      {std::make_exception_ptr(netcat::Cancelled("cancelled")), false, "已取消"},
      {std::make_exception_ptr(netcat::Failure("key holds a blank")), true, "刷新出错"},
      {std::make_exception_ptr(std::runtime_error("other")), false, "刷新出错"},
  };
  for (const auto& c : cases) {
    const ui_statview::FailureText text = ui_statview::describeFailure(c.failure, c.keyGiven);
    EXPECT_EQ(text.cause, QString::fromUtf8(c.cause));
  }
  // The whole message keeps its lines; other control characters are escaped.
  EXPECT_EQ(ui_statview::describeFailure(
                std::make_exception_ptr(netcat::ProtocolError("Error: a\x1b\r\nsecond\tline")), false)
                .message,
            "Error: a\\u001b\\r\nsecond\\tline");
}

// At the window's own size the line fits whole, whatever the failure; the
// message is in the tooltip line for line and copied from the line's menu.
TEST_F(Status, FitsTheDefaultWindowAndTheMessageCanBeCopied) {
  // The offscreen screen is narrower than the window's own size.
  window.resize(900, 450);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const int minimumWidth = window.minimumSizeHint().width();
  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0), peer("beta", "pSp", "10.0.0.2/24", 0)});
  window.updateClientModel();
  QTest::keyClicks(window.filterPatternLineEdit, "alpha");
  waitForSearch(window);

  edge.client().key = "s3cret";
  failWith("badauth");
  EXPECT_TRUE(window.statusLabel->fullText().contains("管理密码被拒绝"));
  EXPECT_EQ(window.statusLabel->text(), window.statusLabel->fullText())
      << "not cut: " << window.statusLabel->fontMetrics().horizontalAdvance(window.statusLabel->fullText())
      << " > " << window.statusLabel->width() << " " << window.statusLabel->font().family().toStdString();
  EXPECT_TRUE(window.statusLabel->toolTip().contains(edgeName()));
  EXPECT_TRUE(window.statusLabel->toolTip().contains("Error: badauth"))
      << window.statusLabel->toolTip().toStdString();

  QApplication::clipboard()->clear();
  const QPoint at = window.statusLabel->rect().center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, window.statusLabel->mapToGlobal(at));
  QApplication::sendEvent(window.statusLabel, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  QAction* copyMessage = menu->actions()[1];
  EXPECT_EQ(copyMessage->text(), "复制错误信息");
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(copyMessage).center());
  EXPECT_EQ(QApplication::clipboard()->text(), "Error: badauth")
      << QApplication::clipboard()->text().toStdString();

  // A long edge text is cut, not the window widened; the escapes keep it one line.
  failWith("a\nb\x1b[31m" + std::string(900, 'x'));
  EXPECT_EQ(window.minimumSizeHint().width(), minimumWidth);
  EXPECT_FALSE(window.statusLabel->fullText().contains(QChar(0x1b)));
  EXPECT_TRUE(window.statusLabel->failureMessage().contains("a\\nb\\u001b[31mxxxx"))
      << window.statusLabel->failureMessage().left(40).toStdString();
}

// After a failure every row is drawn greyed, the selected one included.
TEST_F(Status, AFailureGreysTheSelectedRowToo) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0), peer("beta", "pSp", "10.0.0.2/24", 0)});
  window.updateClientModel();
  clickCell(window, 0, 0);
  window.clientView->setFocus();
  const auto selectedColour = [&] {
    const QImage shot = window.clientView->viewport()->grab().toImage();
    return QColor(shot.pixel(window.clientView->visualRect(window.clientView->model()->index(0, 3)).center()));
  };
  const QColor live = selectedColour();
  EXPECT_GT(live.hsvSaturation(), 60) << "a live selection is coloured";

  failWith("gone");
  window.clientView->viewport()->update();
  const QColor stale = selectedColour();
  EXPECT_LT(stale.hsvSaturation(), 30) << stale.name().toStdString();
  EXPECT_TRUE(rowsLookGreyed(window));

  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0)});
  window.updateClientModel();
  EXPECT_FALSE(rowsLookGreyed(window));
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
