// The supernode line above the table: read in the same round as the peers,
// each of the two reads failing on its own.
#include "ui_fixture.h"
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
