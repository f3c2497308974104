// The supernode line above the table: read in the same round as the peers,
// each of the two reads failing on its own, and told briefly however many
// supernodes the edge knows and whatever their times.
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialog>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QToolTip>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include "ui_fixture.h"
#include "ui_statview/supernode_model.h"
#include "ui_statview/supernodes.h"

namespace ui_test {
namespace {

using testing_support::reply;
using testing_support::send;

testing_support::ScriptedEdge::Script failing(const std::string& message) {
  return [message](const Request& r) {
    return std::vector<Action>{send(reply(r.tag, "error", {{"error", message}}))};
  };
}

class Supernodes : public WindowTest {
 protected:
  QString line() const { return window.supernodeLabel->fullText(); }
  QString tooltip() const { return window.supernodeLabel->toolTip(); }
};

TEST_F(Supernodes, TheOneInUseAtAGlanceAndAllInTheTooltip) {
  EXPECT_EQ(line(), "超级节点：正在读取…");
  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0)});
  edge.setSupernodeScript(testing_support::answering(
      {supernode("203.0.113.200:7654", 0, 2947113, "3.0.4"),
       supernode("198.51.100.10:7654", 1, 90061, "3.1.1\n\u202e")}));
  window.updateClientModel();
  // The edge's text is escaped to one line, as in the cells.
  EXPECT_EQ(line(), "超级节点：198.51.100.10:7654（版本 3.1.1\\n\\u202e，已运行 1 天 1 小时），另有 1 个备用");
  EXPECT_FALSE(window.supernodeLabel->isWarning());
  for (const char* text : {"203.0.113.200:7654", "3.0.4", "34 天 2 小时", "198.51.100.10:7654", "当前"}) {
    EXPECT_TRUE(tooltip().contains(text)) << text << " in " << tooltip().toStdString();
  }
  EXPECT_EQ(edge.supernodeRequests().size(), 1u);
  EXPECT_EQ(shownColumn(window), QStringList{"alpha"}) << "the peer list keeps all its rows";
}

// The tooltip's table keeps every cell on one line, however narrow the
// width a tooltip lays its text out at: none of its texts wraps.
TEST_F(Supernodes, TheTooltipsCellsDoNotWrap) {
  edge.answerRows({});
  edge.setSupernodeScript(testing_support::answering(
      {supernode("[2001:db8:85a3::8a2e:370:7334]:7654", 1, 2947113, "3.0.4 build 12345"),
       supernode("203.0.113.200:7654", 0, 90061, "3.1.1")}));
  window.updateClientModel();
  QTextDocument document;
  document.setHtml(tooltip());
  document.setTextWidth(120);
  ASSERT_GT(document.size().width(), 0);  // lays it out
  int cells = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (!QTextCursor(block).currentTable() || block.text().isEmpty()) continue;
    ++cells;
    EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
  }
  EXPECT_GE(cells, 2 * 5) << "the rows' cells were read";
}

TEST_F(Supernodes, SaysSoWhenNoSupernodeAnswers) {
  edge.answerRows({});
  const struct {
    std::vector<json> rows;
    const char* line;
  } cases[] = {
      {{supernode("203.0.113.200:7654", 0), supernode("198.51.100.10:7654", 0)},
       "超级节点：没有超级节点应答（已知 2 个）"},
      {{}, "超级节点：没有超级节点应答（边缘节点未知任何超级节点）"},
  };
  for (const auto& c : cases) {
    edge.setSupernodeScript(testing_support::answering(c.rows));
    window.updateClientModel();
    EXPECT_EQ(line(), c.line);
    EXPECT_TRUE(window.supernodeLabel->isWarning());
  }
}

TEST_F(Supernodes, AFailureOfOneReadHidesNothingOfTheOther) {
  // The supernodes fail: the peers still come.
  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0)});
  edge.setSupernodeScript(failing("unknown command"));
  window.updateClientModel();
  EXPECT_EQ(shownColumn(window), QStringList{"alpha"});
  EXPECT_FALSE(window.statusLabel->isWarning());
  EXPECT_EQ(line(), "超级节点：未能读取：边缘节点报错：unknown command");
  EXPECT_TRUE(window.supernodeLabel->isWarning());

  // The peers fail: the supernodes still come, and the rows grey.
  edge.setScript(failing("busy"));
  edge.setSupernodeScript(testing_support::answering({supernode()}));
  captureStderr([&] { window.updateClientModel(); });
  EXPECT_TRUE(rowsLookGreyed(window));
  EXPECT_TRUE(line().startsWith("超级节点：198.51.100.10:7654")) << line().toStdString();
  EXPECT_EQ(edge.supernodeRequests().size(), 2u);
}

// Where nothing listens, the supernodes are not asked after the peers: the
// same failure shows at once on both lines.
TEST(SupernodesAbsentEdge, NotAskedWhereNothingListens) {
  netcat::JsonUDP client(1);
  ui_statview::Window w(client);
  w.updateTimer->stop();
  captureStderr([&] { w.updateClientModel(); });
  EXPECT_TRUE(w.statusLabel->isWarning());
  EXPECT_TRUE(w.supernodeLabel->fullText().startsWith("超级节点：未能读取："))
      << w.supernodeLabel->fullText().toStdString();
}

// Hovering the line with many supernodes laid out one tooltip row per
// supernode on the UI thread: 3,000 took 13 s, 10,000 33 s and more. The
// tooltip holds the one in use and a few others; the dialog of the line's
// menu, made only when asked for, holds them all. (3,000 rather than
// 10,000: one burst of datagrams the test's socket takes on any machine.)
TEST_F(Supernodes, ManySupernodesShowAtOnceAndAllAreInTheLinesDialog) {
  constexpr int kCount = 3000;
  // Counts show with the digit groups of the window's locale.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  const std::shared_ptr<void> restore(nullptr, [&](void*) { QLocale::setDefault(before); });
  std::vector<json> rows;
  for (int i = 0; i < kCount; ++i) {
    rows.push_back(supernode("203.0.113." + std::to_string(i % 250) + ":" + std::to_string(1000 + i),
                             i == 2000 ? 1 : 0));
  }
  edge.answerRows({});
  edge.setSupernodeScript(testing_support::answering(rows));
  window.updateClientModel();
  ASSERT_TRUE(line().startsWith("超级节点：203.0.113.0:3000")) << line().toStdString();
  EXPECT_TRUE(line().endsWith("另有 2,999 个备用")) << line().toStdString();

  EXPECT_EQ(tooltip().count("<tr>"), 1 + ui_statview::SupernodeLine::kTooltipRows);
  EXPECT_TRUE(tooltip().contains("203.0.113.0:3000")) << "the one in use";
  EXPECT_TRUE(tooltip().contains("另有 2,990 个")) << tooltip().toStdString();
  // Hovering lays out those rows only (the count above), not one for each
  // of the 3,000, which held the window for seconds.
  window.show();
  QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), window.supernodeLabel->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(window.supernodeLabel, &hover);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), tooltip());
  QToolTip::hideText();

  // The dialog is made when the menu asks for it, with every supernode.
  EXPECT_EQ(window.findChild<QDialog*>(), nullptr);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                              window.supernodeLabel->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(window.supernodeLabel, &menuEvent);
  auto* menu = window.supernodeLabel->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  ASSERT_FALSE(menu->actions().isEmpty());
  EXPECT_EQ(menu->actions().first()->text(), "全部超级节点（3,000 个）…");
  menu->actions().first()->trigger();
  menu->close();
  ui_statview::SupernodeModel* all = window.supernodeLabel->allModel();
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->rowCount(), kCount);
  EXPECT_EQ(all->index(2000, ui_statview::SupernodeModel::kAddress).data().toString(),
            "203.0.113.0:3000");
  EXPECT_EQ(all->index(2000, ui_statview::SupernodeModel::kCurrent).data().toString(), "当前");
  EXPECT_EQ(all->index(kCount - 1, ui_statview::SupernodeModel::kAddress).data().toString(),
            "203.0.113.249:3999");

  // The open dialog follows the next answer.
  edge.setSupernodeScript(testing_support::answering({supernode()}));
  window.updateClientModel();
  EXPECT_EQ(all->rowCount(), 1);
  EXPECT_FALSE(tooltip().contains("另有"));
}

// "last_seen" as the edge may send it: a "never" of INT64_MIN made now -
// last_seen overflow (the sanitizer build aborted at the first refresh),
// and INT64_MAX read "2147483647 天后". A time out of range has no age.
TEST_F(Supernodes, EveryAgeIsWorkedOutWithItsRangeChecked) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const struct {
    json lastSeen;
    const char* age;  // "" for none
  } cases[] = {
      {now - 120, "2 分钟前"},
      {now + 3 * 3600 + 5, "3 小时后"},
      {std::numeric_limits<std::int64_t>::min(), ""},
      {std::numeric_limits<std::int64_t>::max(), ""},
      {std::numeric_limits<std::uint64_t>::max(), ""},
      {-62135510401, ""},
      {253402214400, ""},
      {-9.3e18, ""},
      {1e308, ""},
      {"never", ""},
  };
  std::vector<json> rows;
  for (const auto& c : cases) {
    json node = supernode("198.51.100.10:7654", rows.empty() ? 1 : 0);
    node["last_seen"] = c.lastSeen;
    rows.push_back(node);
  }
  edge.answerRows({});
  edge.setSupernodeScript(testing_support::answering(rows));
  window.updateClientModel();
  EXPECT_FALSE(tooltip().contains("2147483647")) << tooltip().toStdString();
  window.supernodeLabel->showAll();
  ui_statview::SupernodeModel* all = window.supernodeLabel->allModel();
  ASSERT_NE(all, nullptr);
  ASSERT_EQ(all->rowCount(), static_cast<int>(std::size(cases)));
  for (int r = 0; r < all->rowCount(); ++r) {
    EXPECT_EQ(all->index(r, ui_statview::SupernodeModel::kLastSeen).data().toString(),
              cases[r].age)
        << cases[r].lastSeen.dump();
  }
}

TEST(SupernodeDuration, InItsTwoLargestUnits) {
  const struct {
    qint64 seconds;
    const char* text;
  } cases[] = {{0, "0 秒"},          {59, "59 秒"},          {60, "1 分钟"},
               {3600, "1 小时"},     {3660, "1 小时 1 分钟"}, {86400 + 59, "1 天"},
               {90061, "1 天 1 小时"}, {-5, "0 秒"}};
  for (const auto& c : cases) EXPECT_EQ(ui_statview::durationText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace ui_test
