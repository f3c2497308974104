// Copying from the peer view: the Copy key copies the selected rows in view
// order and screen column order; the context menu copies rows or one cell.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

#include "ui_fixture.h"

namespace ui_test {
namespace {

class Copy : public WindowTest {
 protected:
  Copy() {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    edge.answerRows({
        peer("A", "p2p", "10.0.0.9/24", 0, "02:00:00:00:00:0a", "192.0.2.1:1"),
        peer("B", "pSp", "10.0.0.10/24", 0, "02:00:00:00:00:0b", "192.0.2.2:2"),
        peer("C", "p2p", "10.0.0.11/24", 0, "02:00:00:00:00:0c", "192.0.2.3:3"),
    });
    window.updateClientModel();
    // IP descending, so the view order is C, B, A, unlike the model's.
    clickHeader(window, 3);
    clickHeader(window, 3);
    QApplication::clipboard()->clear();
  }

  // Right-clicks a cell as a user does and returns the menu that opens.
  QMenu* contextMenuAt(int viewRow, int column) {
    const QPoint at = cellCenter(window, viewRow, column);
    QTest::mousePress(window.clientView->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(window.clientView->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            window.clientView->viewport()->mapToGlobal(at));
    QApplication::sendEvent(window.clientView->viewport(), &event);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }

  static void choose(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
      if (a->text() == text) {
        a->trigger();
        menu->close();
        return;
      }
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
  }

  static QString clipboard() { return QApplication::clipboard()->text(); }

  const QString lineA = "02:00:00:00:00:0a\tA\tp2p\t10.0.0.9/24\t192.0.2.1:1\t1970-01-01 08:00:00\n";
  const QString lineB = "02:00:00:00:00:0b\tB\tpSp\t10.0.0.10/24\t192.0.2.2:2\t1970-01-01 08:00:00\n";
  const QString lineC = "02:00:00:00:00:0c\tC\tp2p\t10.0.0.11/24\t192.0.2.3:3\t1970-01-01 08:00:00\n";
};

TEST_F(Copy, CopyKeyCopiesTheSelectedRowsInViewAndScreenColumnOrder) {
  window.clientView->header()->moveSection(2, 0);  // the MAC column dragged to the front
  clickCell(window, 2, 0);                          // A
  clickCell(window, 0, 0, Qt::ControlModifier);     // and C
  QTest::keySequence(window.clientView, QKeySequence::Copy);
  EXPECT_EQ(clipboard(), lineC + lineA);

  QTest::keyClick(window.clientView, Qt::Key_A, Qt::ControlModifier);  // select all
  QTest::keySequence(window.clientView, QKeySequence::Copy);
  EXPECT_EQ(clipboard(), lineC + lineB + lineA);
}

TEST_F(Copy, ContextMenuCopiesTheClickedRowTheSelectedRowsOrTheCell) {
  window.clientView->header()->moveSection(2, 0);
  clickCell(window, 0, 0);                       // C
  clickCell(window, 2, 0, Qt::ControlModifier);  // and A

  QMenu* menu = contextMenuAt(1, 3);  // on B, not selected
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  for (QAction* a : menu->actions()) entries << a->text();
  // The copies first, then the header's entries (the columns, the fit).
  EXPECT_EQ(entries.mid(0, 2), QStringList({"复制行", "复制单元格"}));
  EXPECT_EQ(entries.last(), "调整列宽以适应内容");
  choose(menu, "复制行");
  EXPECT_EQ(clipboard(), lineB);

  menu = contextMenuAt(1, 3);
  ASSERT_NE(menu, nullptr);
  choose(menu, "复制单元格");
  EXPECT_EQ(clipboard(), "10.0.0.10/24");

  // On a selected row, the selected rows.
  clickCell(window, 0, 0);
  clickCell(window, 2, 0, Qt::ControlModifier);
  menu = contextMenuAt(2, 1);
  ASSERT_NE(menu, nullptr);
  choose(menu, "复制行");
  EXPECT_EQ(clipboard(), lineC + lineA);
}

}  // namespace
}  // namespace ui_test
