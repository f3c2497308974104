// Who is online at a glance: marks drawn from the peers' last_seen against
// the threshold, the count in the status line, the name's tooltip.
#include <QDateTime>
#include <QDialogButtonBox>
#include <QIcon>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>

#include "ui_fixture.h"
#include "ui_statview/peer_proxy.h"
#include "ui_statview/settings_dialog.h"

namespace ui_test {
namespace {

using ui_statview::isOnline;

TEST(Online, WithinTheThresholdInclusiveAndAheadOfOurClock) {
  const qint64 now = 1700000000;
  const struct {
    std::optional<qint64> lastSeen;
    bool online;
  } cases[] = {
      {now, true},       {now - 60, true},       {now - 61, false},
      {now + 3600, true},  // a peer with a fast clock
      {std::nullopt, false}, {0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isOnline(c.lastSeen, now, 60), c.online) << (c.lastSeen ? *c.lastSeen : -1);
  }
}

// The colour at the middle of a row's dot.
QRgb dotColour(const QVariant& decoration) {
  return decoration.value<QIcon>().pixmap(12, 12).toImage().pixel(6, 6);
}

// The name's tooltip as the window gives it: plain lines made rich text.
QString tip(const QString& lines) { return Qt::convertFromPlainText(lines, Qt::WhiteSpaceNoWrap); }

class OnlineMarks : public WindowTest {};

TEST_F(OnlineMarks, FromScriptedLastSeenTimesAndTheThresholdInTheDialog) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  edge.answerRows({peer("now", "p2p", "10.0.0.1/24", now),
                   peer("half-minute", "p2p", "10.0.0.2/24", now - 30),
                   peer("two-minutes", "pSp", "10.0.0.3/24", now - 120),
                   peer("never", "pSp", "10.0.0.4/24", nullptr)});
  window.updateClientModel();
  QAbstractItemModel* view = window.clientView->model();
  std::map<QString, int> rowOf;
  for (int r = 0; r < view->rowCount(); ++r) rowOf[view->index(r, 0).data().toString()] = r;
  const auto cell = [&](const char* name, int column, int role) {
    return view->index(rowOf.at(name), column).data(role);
  };

  EXPECT_EQ(dotColour(cell("now", 0, Qt::DecorationRole)),
            dotColour(cell("half-minute", 0, Qt::DecorationRole)));
  EXPECT_NE(dotColour(cell("now", 0, Qt::DecorationRole)),
            dotColour(cell("two-minutes", 0, Qt::DecorationRole)));
  EXPECT_EQ(dotColour(cell("two-minutes", 0, Qt::DecorationRole)),
            dotColour(cell("never", 0, Qt::DecorationRole)));
  // Online rows keep the view's colours (a stale list greys them); the
  // others are grey in every column.
  for (int column = 0; column < 6; ++column) {
    EXPECT_FALSE(cell("now", column, Qt::ForegroundRole).isValid());
    EXPECT_TRUE(cell("two-minutes", column, Qt::ForegroundRole).isValid());
  }
  EXPECT_EQ(cell("now", 0, Qt::ToolTipRole).toString(), tip("now\n在线"));
  EXPECT_EQ(cell("two-minutes", 0, Qt::ToolTipRole).toString(), tip("two-minutes\n离线：最近活动在 2 分钟前"));
  EXPECT_EQ(cell("never", 0, Qt::ToolTipRole).toString(), tip("never\n离线（没有最近活动时间）"));
  EXPECT_TRUE(window.statusLabel->fullText().startsWith("共 4 个客户端，2 个在线，更新于"))
      << window.statusLabel->fullText().toStdString();

  // The marks are no text: the name cells read and sort as before.
  EXPECT_EQ(cell("now", 0, Qt::DisplayRole).toString(), "now");
  window.filterPatternLineEdit->setText("在线");
  waitForSearch(window);
  EXPECT_EQ(view->rowCount(), 0);
  window.filterPatternLineEdit->clear();
  waitForSearch(window);

  // A longer threshold, set as a user sets it, counts the two-minute peer
  // in, without a refresh.
  window.show();
  window.settingsButton->click();
  auto* dialog = window.findChild<ui_statview::SettingsDialog*>();
  ASSERT_NE(dialog, nullptr);
  dialog->onlineBox->setValue(180);
  QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                    Qt::LeftButton);
  EXPECT_EQ(cell("two-minutes", 0, Qt::ToolTipRole).toString(), tip("two-minutes\n在线"));
  EXPECT_TRUE(window.statusLabel->fullText().startsWith("共 4 个客户端，3 个在线"))
      << window.statusLabel->fullText().toStdString();
}

}  // namespace
}  // namespace ui_test
