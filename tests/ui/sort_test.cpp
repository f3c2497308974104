// Sorting by header clicks: text order, addresses by value, stability, the
// initial sort on column 1, and the sort surviving refreshes.
#include <algorithm>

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

  clickHeader(window, 3);  // addresses by value: .9 < .10 < .11 < .100
  expectIndicator(3, Qt::AscendingOrder);
  EXPECT_EQ(shownColumn(window), QStringList({"A", "C", "B", "D"}));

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
  // The search runs on its own threads; on a loaded machine it may still be
  // out when the refresh comes.
  waitForSearch(window);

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

// The address columns order by value; texts that are no address come after
// the addresses, by text. Each list is in ascending order.
TEST_F(Sort, AddressColumnsSortByValueThenTheirSuffix) {
  const struct {
    int column;
    std::vector<std::string> ascending;
  } cases[] = {
      {3,
       {"9.255.255.255/32", "10.0.0.9/24", "10.0.0.10/8", "10.0.0.10/24", "10.0.0.11/0",
        "10.0.0.100/24", "192.168.1.1/16", "255.255.255.255/32",
        // no address: after the others, by text
        "", "10.0.0.1", "10.0.0.1/24 ", "10.0.0.1/33", "10.0.0.256/24", "10.0.0/24", "fe80::1/64"}},
      {4,
       {"10.0.0.9:65535", "10.0.0.10:7", "10.0.0.10:80", "10.0.0.10:7000", "192.0.2.1:1",
        // no address
        "", "1.2.3.4:5:6", "10.0.0.1", "10.0.0.1:", "10.0.0.1:65536", "[::1]:7654"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    // Sent in ascending order, so the model holds them descending.
    std::vector<json> rows;
    QStringList expected;
    for (std::size_t i = 0; i < c.ascending.size(); ++i) {
      const std::string& text = c.ascending[i];
      const std::string name = "p" + std::to_string(i);
      rows.push_back(c.column == 3 ? peer(name, "p2p", text, 0)
                                   : peer(name, "p2p", "10.0.0.1/24", 0, "02:00:00:00:00:01", text));
      expected << QString::fromStdString(text);
    }
    edge.answerRows(rows);
    window.updateClientModel();
    if (window.clientModel->sortColumn() != c.column) clickHeader(window, c.column);
    expectIndicator(c.column, Qt::AscendingOrder);
    EXPECT_EQ(shownColumn(window, c.column), expected);

    // Sorted again from scratch, the order is the same as the order kept
    // while the rows came in.
    window.clientModel->invalidate();
    EXPECT_EQ(shownColumn(window, c.column), expected);

    clickHeader(window, c.column);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(shownColumn(window, c.column), expected);
    clickHeader(window, c.column);  // ascending again for the next case
  }
}

}  // namespace
}  // namespace ui_test
