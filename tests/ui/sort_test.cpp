// Sorting by header clicks: text order, stability, the initial sort on
// column 1, and the sort surviving refreshes.
#include <QLineEdit>

#include "ui_fixture.h"

namespace ui_test {
namespace {

class Sort : public WindowTest {
 protected:
  Sort() {
    edge.answerRows({
        peer("A", "p2p", "10.0.0.9/24", 1700000000),
        peer("B", "pSp", "10.0.0.11/24", 1710000000),
        peer("C", "p2p", "10.0.0.10/24", 1650000000),
        peer("D", "pSp", "10.0.0.100/24", 1700000100),
    });
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.updateClientModel();
  }

  void expectIndicator(int column, Qt::SortOrder order) {
    EXPECT_EQ(window.clientView->header()->sortIndicatorSection(), column);
    EXPECT_EQ(window.clientView->header()->sortIndicatorOrder(), order);
  }
};

TEST_F(Sort, HeaderClicksSortByDisplayedTextAndKeepEqualRowsInPlace) {
  // Model order D, C, B, A; "p2p" < "pSp" since '2' < 'S'.
  EXPECT_EQ(shownColumn(window), QStringList({"C", "A", "D", "B"}));

  clickHeader(window, 1);  // the sort column: reversed
  expectIndicator(1, Qt::DescendingOrder);
  EXPECT_EQ(shownColumn(window), QStringList({"D", "B", "C", "A"}));

  clickHeader(window, 3);  // addresses as text: ".10/" < ".100/" < ".11/" < ".9/"
  expectIndicator(3, Qt::AscendingOrder);
  EXPECT_EQ(shownColumn(window), QStringList({"C", "D", "B", "A"}));

  clickHeader(window, 5);  // zero-padded dates sort by time
  EXPECT_EQ(shownColumn(window), QStringList({"C", "A", "D", "B"}));

  // Rows of equal mode keep the order they had on screen before the click.
  clickHeader(window, 0);
  clickHeader(window, 0);
  expectIndicator(0, Qt::DescendingOrder);
  EXPECT_EQ(shownColumn(window), QStringList({"D", "C", "B", "A"}));
  clickHeader(window, 1);
  EXPECT_EQ(shownColumn(window), QStringList({"C", "A", "D", "B"}));
}

TEST_F(Sort, ChosenSortAndSearchApplyToTheNextRefresh) {
  clickHeader(window, 0);
  clickHeader(window, 0);
  QTest::keyClicks(window.filterPatternLineEdit, "^p");

  // Capital letters sort before small ones; a null name is the empty text.
  edge.answerRows({peer("bravo", "p2p", "10.0.0.1/24", 0), peer("Zulu", "pSp", "10.0.0.2/24", 0),
                   peer("alpha", "p2p", "10.0.0.3/24", 0), peer("x", "relay", "10.0.0.4/24", 0),
                   json{{"desc", nullptr}, {"mode", "p2p"}, {"macaddr", "02:00:00:00:00:09"},
                        {"ip4addr", "10.0.0.5/24"}, {"sockaddr", "192.0.2.5:1"}, {"last_seen", 0}}});
  window.updateClientModel();
  expectIndicator(0, Qt::DescendingOrder);
  EXPECT_EQ(shownColumn(window), QStringList({"bravo", "alpha", "Zulu", ""}));

  clickHeader(window, 0);
  EXPECT_EQ(shownColumn(window), QStringList({"", "Zulu", "alpha", "bravo"}));
}

}  // namespace
}  // namespace ui_test
