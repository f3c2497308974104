// The search field: typed patterns filter every column of every row, case
// ignored, each cell matched on its own.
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
  EXPECT_EQ(shownSorted(), QStringList({"alpha", "delta", "lab-2023", "myp2pbox"}));

  type("psp");
  edge.answerRows({peer("echo", "pSp", "10.0.0.5/24", 0), peer("fox", "p2p", "10.0.0.6/24", 0)});
  window.updateClientModel();
  EXPECT_EQ(shownColumn(window), QStringList({"echo"}));
}

}  // namespace
}  // namespace ui_test
