// A refresh keeps what the user did: the selected peers, the current cell,
// the scroll position and the column widths; and cells cannot be edited.
#include <atomic>
#include <functional>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>

#include "ui_fixture.h"

namespace ui_test {
namespace {

class KeepsUser : public WindowTest {
 protected:
  KeepsUser() {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  static json named(const std::string& name, int n, const std::string& ip = "") {
    return peer(name, "p2p", ip.empty() ? "10.0.0." + std::to_string(n) + "/24" : ip, 0,
                "02:00:00:00:00:0" + std::to_string(n));
  }
};

TEST_F(KeepsUser, SelectionAndCurrentCellStayOnTheSamePeers) {
  // Sorted by IP so that a changed address moves a peer.
  edge.answerRows({named("A", 1), named("B", 2), named("C", 3), named("D", 4), named("E", 5)});
  window.updateClientModel();
  clickHeader(window, 3);
  ASSERT_EQ(shownColumn(window), QStringList({"A", "B", "C", "D", "E"}));
  clickCell(window, 1, 0);                        // B
  clickCell(window, 3, 3, Qt::ControlModifier);   // and D, its IP cell current
  ASSERT_EQ(selectedMacs(window), QStringList({"02:00:00:00:00:02", "02:00:00:00:00:04"}));

  // B moves to the end and is renamed, C leaves, F arrives first.
  edge.answerRows({named("F", 6, "10.0.0.0/24"), named("A", 1), named("B-renamed", 2, "10.0.0.9/24"),
                   named("D", 4), named("E", 5)});
  window.updateClientModel();
  ASSERT_EQ(shownColumn(window), QStringList({"F", "A", "D", "E", "B-renamed"}));
  EXPECT_EQ(selectedMacs(window), QStringList({"02:00:00:00:00:04", "02:00:00:00:00:02"}));
  const QModelIndex current = window.clientView->currentIndex();
  EXPECT_EQ(current.siblingAtColumn(0).data().toString(), "D");
  EXPECT_EQ(current.column(), 3);

  // A peer that left loses its selection once its row goes, a refresh
  // after it was last answered.
  edge.answerRows({named("A", 1), named("B-renamed", 2, "10.0.0.9/24")});
  window.updateClientModel();
  window.updateClientModel();
  EXPECT_EQ(selectedMacs(window), QStringList({"02:00:00:00:00:02"}));
}

// The view row that shows the peer named name (not a row kept for a peer
// gone), or -1.
int shownRowOf(const ui_statview::Window& w, const QString& name) {
  const QAbstractItemModel* m = w.clientView->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    if (!shownGone(w, r) && m->index(r, 0).data().toString() == name) return r;
  }
  return -1;
}

// Cloned virtual machines share a MAC address: seven rows of one MAC, each
// answer in its own order. The selected row and the current cell stay on
// the one peer picked, through refreshes the timer makes.
TEST_F(KeepsUser, LookAlikePeersKeepTheirIdentity) {
  const std::string mac = "02:00:00:00:00:77";
  using Answer = std::function<std::vector<json>(int answer)>;
  const struct {
    const char* name;
    Answer rows;
  } cases[] = {
      {"one MAC, told apart by socket address, in a new order each answer",
       [&](int answer) {
         std::vector<json> rows;
         for (int i = 0; i < 7; ++i) {
           const int vm = (i + answer) % 7;
           rows.push_back(peer("vm" + std::to_string(vm), "p2p", "10.0.0.1/24", 0, mac,
                               "192.0.2." + std::to_string(vm) + ":7777"));
         }
         return rows;
       }},
      {"one MAC and one socket address, told apart by their order in the answer",
       [&](int answer) {
         std::vector<json> rows;
         for (int vm = 0; vm < 7; ++vm) {
           rows.push_back(peer("vm" + std::to_string(vm), "p2p",
                               "10.0.0." + std::to_string(answer % 2) + "/24", 0, mac));
         }
         return rows;
       }},
      {"a MAC of its own beside the clones, with a new socket address each answer",
       [&](int answer) {
         std::vector<json> rows;
         for (int vm = 0; vm < 7; ++vm) {
           rows.push_back(peer(vm == 3 ? "vm3" : "clone" + std::to_string(vm), "p2p",
                               "10.0.0.1/24", 0, vm == 3 ? "02:00:00:00:00:03" : mac,
                               "192.0.2." + std::to_string(answer % 200) + ":7777"));
         }
         return rows;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answers = std::make_shared<std::atomic<int>>(0);
    const Answer rowsOf = c.rows;
    edge.setScript([answers, rowsOf](const Request& r) {
      return testing_support::answer(r.tag, rowsOf((*answers)++));
    });
    window.updateClientModel();
    const int picked = shownRowOf(window, "vm3");
    ASSERT_GE(picked, 0);
    clickCell(window, picked, 3);
    ASSERT_EQ(window.clientView->selectionModel()->selectedRows().size(), 1);

    const int before = *answers;
    window.updateTimer->start(20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *answers >= before + 3; }, 5000));
    window.updateTimer->stop();
    window.updateClientModel();  // the timer's fetch, if out, then one more

    const QModelIndexList selected = window.clientView->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data().toString(), "vm3");
    const QModelIndex current = window.clientView->currentIndex();
    EXPECT_EQ(current.row(), shownRowOf(window, "vm3"));
    EXPECT_EQ(current.column(), 3);
    QApplication::clipboard()->clear();
    QTest::keySequence(window.clientView, QKeySequence::Copy);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.count('\n'), 1) << copied.toStdString();
    EXPECT_TRUE(copied.startsWith("vm3\t")) << copied.toStdString();
  }
}

TEST_F(KeepsUser, ColumnWidthsAndScrollPositionStay) {
  std::vector<json> rows;
  for (int i = 0; i < 300; ++i) {
    rows.push_back(peer("peer" + std::to_string(1000 + i), "p2p", "10.0.1.1/24", 0,
                        "02:00:00:00:" + std::to_string(10 + i / 100) + ":" +
                            std::to_string(10 + i % 100)));
  }
  edge.answerRows(rows);
  window.updateClientModel();
  clickHeader(window, 0);
  const int fitted = window.clientView->columnWidth(1);
  window.clientView->header()->resizeSection(0, 260);  // as a drag of the header's edge does
  window.clientView->header()->resizeSection(4, 90);
  clickCell(window, 1, 0);  // a current row, then scrolled out of sight
  window.clientView->verticalScrollBar()->setValue(window.clientView->verticalScrollBar()->maximum() / 2);
  const QString top = window.clientView->indexAt(QPoint(5, 5)).data().toString();
  const int scrolled = window.clientView->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);

  for (int i = 0; i < 3; ++i) {
    window.updateClientModel();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.clientView->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(window.clientView->indexAt(QPoint(5, 5)).data().toString(), top);
    EXPECT_EQ(window.clientView->columnWidth(0), 260);
    EXPECT_EQ(window.clientView->columnWidth(4), 90);
    EXPECT_EQ(window.clientView->columnWidth(1), fitted) << "fitted widths stay where untouched";
  }
}

TEST_F(KeepsUser, CellsCannotBeEdited) {
  edge.answerRows({named("A", 1)});
  window.updateClientModel();
  clickCell(window, 0, 0);
  QTest::mouseDClick(window.clientView->viewport(), Qt::LeftButton, Qt::NoModifier,
                     cellCenter(window, 0, 0));
  QTest::keyClick(window.clientView, Qt::Key_F2);
  QTest::keyClicks(window.clientView, "typed");
  QTest::keyClick(window.clientView, Qt::Key_Return);
  EXPECT_TRUE(window.clientView->viewport()->findChildren<QLineEdit*>().isEmpty());
  EXPECT_EQ(shownColumn(window), QStringList{"A"});
}

}  // namespace
}  // namespace ui_test
