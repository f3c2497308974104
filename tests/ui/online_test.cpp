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
using testing_support::reply;
using testing_support::send;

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
// The colour of the mark's most opaque pixel: the filled dot's and the
// hollow ring's alike (the ring's centre is transparent).
QRgb dotColour(const QVariant& decoration) {
  const QImage image = decoration.value<QIcon>().pixmap(12, 12).toImage();
  QRgb best = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) > qAlpha(best)) best = image.pixel(x, y);
    }
  }
  return best;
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

// While the edge does not answer, the marks and the count stay as they
// were at its last answer, the dots greyed like the rows, and the line says
// as of when: a peer at the threshold's end is not counted out meanwhile.
TEST_F(OnlineMarks, KeepTheLastAnswersStateGreyedWhileTheEdgeFails) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  edge.answerRows({peer("ending", "p2p", "10.0.0.1/24", now - 58),
                   peer("away", "p2p", "10.0.0.2/24", now - 600)});
  window.updateClientModel();
  QAbstractItemModel* view = window.clientView->model();
  const auto dotOf = [&](const char* name) {
    const QModelIndex at = view->match(view->index(0, 0), Qt::DisplayRole, name).value(0);
    return dotColour(at.data(Qt::DecorationRole));
  };
  const QRgb liveOnline = dotOf("ending");
  const QRgb liveOffline = dotOf("away");
  const QString lastAnswer = QDateTime::currentDateTime().toString("hh:mm");

  edge.setScript([](const Request& r) {
    return std::vector<Action>{send(reply(r.tag, "error", {{"error", "gone"}}))};
  });
  QTest::qWait(3000);  // "ending" is past the threshold by now
  captureStderr([&] { window.updateClientModel(); });
  const QString line = window.statusLabel->fullText();
  EXPECT_TRUE(line.startsWith("共 2 个客户端，截至 " + lastAnswer + "，1 个在线；")) << line.toStdString();
  const QModelIndex ending = view->match(view->index(0, 0), Qt::DisplayRole, "ending").value(0);
  EXPECT_EQ(ending.data(Qt::ToolTipRole).toString(), tip("ending\n在线"));
  EXPECT_NE(dotOf("ending"), liveOnline) << "greyed";
  EXPECT_NE(dotOf("ending"), dotOf("away")) << "still told apart";
  EXPECT_NE(dotOf("away"), liveOffline) << "greyed";

  // An answer again: the clock's state, in colour.
  edge.answerRows({peer("ending", "p2p", "10.0.0.1/24", now - 58),
                   peer("away", "p2p", "10.0.0.2/24", now - 600)});
  window.updateClientModel();
  EXPECT_TRUE(window.statusLabel->fullText().startsWith("共 2 个客户端，0 个在线，更新于"))
      << window.statusLabel->fullText().toStdString();
  EXPECT_EQ(dotOf("ending"), liveOffline);
}

}  // namespace
}  // namespace ui_test
