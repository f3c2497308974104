// The search field: typed patterns filter every column of every row, case
// ignored, each cell matched on its own; matching never holds the window,
// and a pattern too slow to match is given up.
#include <QLineEdit>

#include "ui_fixture.h"

namespace ui_test {
namespace {

class Search : public WindowTest {
 protected:
  Search() {
    edge.answerRows({
        peer("alpha", "p2p", "10.0.0.9/24", 1700000000),     // 2023-11-15 06:13:20
        peer("myp2pbox", "pSp", "10.0.0.11/24", 1710000000),  // 2024-03-10 00:00:00
        peer("lab-2023", "p2p", "10.0.0.10/24", 1650000000),  // 2022-04-15 13:20:00
        peer("delta", "pSp", "10.0.0.100/24", 1700000100),    // 2023-11-15 06:15:00
    });
    window.updateClientModel();
  }

  void type(const QString& text) {
    window.filterPatternLineEdit->clear();
    QTest::keyClicks(window.filterPatternLineEdit, text);
    ASSERT_EQ(window.filterPatternLineEdit->text(), text);
    waitForSearch(window);
  }

  QStringList shownSorted() {
    QStringList names = shownColumn(window);
    names.sort();
    return names;
  }
};

TEST_F(Search, TypedPatternsSelectRows) {
  const QStringList all = {"alpha", "delta", "lab-2023", "myp2pbox"};
  const struct {
    const char* pattern;
    QStringList shown;
  } cases[] = {
      {"", all},
      {"P2P", {"alpha", "lab-2023", "myp2pbox"}},  // case ignored, any column
      {"^p2p$", {"alpha", "lab-2023"}},            // anchors bind to each cell
      {"^PSP$", {"delta", "myp2pbox"}},
      {"2023", {"alpha", "delta", "lab-2023"}},  // the year, and the name holding it
      {"2024-03-10 00:00:00", {"myp2pbox"}},     // the date as shown
      {" ", all},                                // every date has a blank,
      {"-", all},                                // a hyphen
      {":", all},                                // and a colon
      {"10\\.0\\.0\\.1\\d/", {"lab-2023", "myp2pbox"}},
      {"(", {}},  // invalid: nothing matches
      {"zulu", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    type(QString::fromUtf8(c.pattern));
    EXPECT_EQ(shownSorted(), c.shown);
  }
}

TEST_F(Search, FixingAnInvalidPatternShowsRowsAgainAndThePatternOutlivesRefreshes) {
  type("(");
  EXPECT_EQ(shownColumn(window), QStringList());
  QTest::keyClick(window.filterPatternLineEdit, Qt::Key_Backspace);
  waitForSearch(window);
  EXPECT_EQ(shownSorted(), QStringList({"alpha", "delta", "lab-2023", "myp2pbox"}));

  type("psp");
  edge.answerRows({peer("echo", "pSp", "10.0.0.5/24", 0), peer("fox", "p2p", "10.0.0.6/24", 0)});
  window.updateClientModel();
  EXPECT_EQ(shownColumn(window), QStringList({"echo"}));
}

// Enough peers that the search runs on worker threads and its result
// arrives after the keystroke.
class LargeSearch : public WindowTest {
 protected:
  static constexpr int kPeers = 6000;

  LargeSearch() {
    std::vector<json> rows;
    for (int i = 0; i < kPeers; ++i) {
      rows.push_back(peer(QStringLiteral("host-%1").arg(i, 4, 10, QChar('0')).toStdString(),
                          i % 3 == 0 ? "pSp" : "p2p", "10.0.0.1/24", 0));
    }
    edge.answerRows(rows);
    window.updateClientModel();
  }
};

TEST_F(LargeSearch, ANewerPatternReplacesAnOlderOneAndARefreshAppliesIt) {
  ASSERT_EQ(shownColumn(window).size(), kPeers);
  // Each key abandons the search of the one before; only the last counts.
  QTest::keyClicks(window.filterPatternLineEdit, "host-012");
  waitForSearch(window);
  EXPECT_EQ(shownColumn(window).size(), 10);
  QTest::keyClick(window.filterPatternLineEdit, Qt::Key_Backspace);
  QTest::keyClicks(window.filterPatternLineEdit, "34$");
  waitForSearch(window);
  EXPECT_EQ(shownColumn(window), QStringList({"host-0134"}));

  window.updateClientModel();
  EXPECT_EQ(shownColumn(window), QStringList({"host-0134"})) << "the new table, searched";
  EXPECT_NE(window.statusLabel->fullText().indexOf("显示 1 / 6000 个客户端"), -1)
      << window.statusLabel->fullText().toStdString();
}

// A pattern whose matching backtracks without end on long names (no
// literal it needs, so the matcher cannot rule a cell out at once): it is
// given up after its time, every row shows and the status line says so;
// refreshes show every row without matching it again, and clearing the
// field ends it at once.
using SlowSearch = WindowTest;

TEST_F(SlowSearch, APatternTooSlowToMatchIsGivenUp) {
  std::vector<json> rows;
  for (int i = 0; i < 1000; ++i) {
    rows.push_back(peer(std::string(100, 'a') + std::to_string(i), "p2p", "10.0.0.1/24", 0));
  }
  edge.answerRows(rows);
  window.updateClientModel();

  QTest::keyClicks(window.filterPatternLineEdit, "^(a|a)*\\d\\D");
  waitForSearch(window);
  EXPECT_EQ(shownColumn(window).size(), 1000);
  const QString line = window.statusLabel->fullText();
  EXPECT_NE(line.indexOf("共 1000 个客户端"), -1) << line.toStdString();
  EXPECT_NE(line.indexOf("搜索超过 1 秒，已放弃，显示全部行"), -1) << line.toStdString();

  window.updateClientModel();
  EXPECT_EQ(shownColumn(window).size(), 1000);
  EXPECT_NE(window.statusLabel->fullText().indexOf("搜索超过 1 秒"), -1);

  window.filterPatternLineEdit->clear();
  EXPECT_TRUE(window.clientModel->filterRegularExpression().pattern().isEmpty()) << "cleared within the keystroke";
  EXPECT_EQ(shownColumn(window).size(), 1000);
  EXPECT_EQ(window.statusLabel->fullText().indexOf("搜索"), -1);
}

}  // namespace
}  // namespace ui_test
