// Column widths: fitted to the first answer within a bound, kept as the user
// sets them through later refreshes, fitted again when the user asks.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTextDocument>

#include "ui_fixture.h"
#include "ui_statview/supernodes.h"

namespace ui_test {
namespace {

// Whether every cell of column shows whole: its text and, in the name
// column, the online mark in front.
bool columnShowsWhole(const QTreeView* view, int column) {
  const QAbstractItemModel* m = view->model();
  for (int r = 0; r < m->rowCount(); ++r) {
    if (view->sizeHintForIndex(m->index(r, column)).width() > view->columnWidth(column)) return false;
  }
  return true;
}

int nameHint(const QTreeView* view) { return view->sizeHintForIndex(view->model()->index(0, 0)).width(); }

TEST(ColumnWidths, FittedToTheFirstAnswerWithinABound) {
  const std::string longest(300, 'w');
  const struct {
    const char* what;
    std::string name;
    bool whole;  // the name column shows it whole; else it is bounded
  } cases[] = {
      {"short", "cam", true},
      {"long", "desktop-winterfell-living-room-02", true},
      {"CJK", "客厅摄像头-二楼东侧-备用机", true},
      {"mixed widths", "camera-0017 走廊 ⚠", true},
      {"longer than any window", longest, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Edge edge;
    ui_statview::Window window(edge.client());
    window.updateTimer->stop();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edge.answerRows({peer(c.name, "p2p", "10.0.0.1/24", 0, "02:00:00:00:00:01",
                          "[2001:db8:ffff:ffff:ffff:ffff:ffff:ffff]:65535"),
                     peer("b", "pSp", "10.100.200.201/24", 0, "02:AB:CD:EF:01:23")});
    window.updateClientModel();
    const QTreeView* view = window.clientView;
    EXPECT_EQ(columnShowsWhole(view, 0), c.whole) << view->columnWidth(0);
    if (!c.whole) {
      // Bounded, and still wide enough for a usual name; the other columns
      // stay in sight.
      EXPECT_LT(view->columnWidth(0), nameHint(view) / 3);
      EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance(QString(24, 'x')));
    }
    // The address columns (the last one stretches) show whole whatever the
    // name.
    for (int column = 1; column < 5; ++column) EXPECT_TRUE(columnShowsWhole(view, column)) << column;
  }
}

class ColumnFit : public WindowTest {
 protected:
  void fitFromTheHeadersMenu() {
    QHeaderView* header = window.clientView->header();
    emit header->customContextMenuRequested(QPoint(5, 5));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    entry(menu, "调整列宽以适应内容")->trigger();
    menu->close();
  }
  static QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
      if (a->text() == text) return a;
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    static QAction none;
    return &none;
  }
  QMenu* headerMenu(ui_statview::Window& w) {
    emit w.clientView->header()->customContextMenuRequested(QPoint(5, 5));
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
};

TEST_F(ColumnFit, TheHeadersMenuShowsAndHidesColumnsButNeverTheNamesAndRemembersIt) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  edge.answerRows({peer("a", "p2p", "10.0.0.1/24", 0)});
  window.updateClientModel();
  QMenu* menu = headerMenu(window);
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  for (QAction* a : menu->actions()) {
    if (a->isCheckable()) entries << a->text() + (a->isChecked() ? "+" : "-") + (a->isEnabled() ? "" : "!");
  }
  EXPECT_EQ(entries.join('|'), "设备名称+!|通讯模式+|tolvex mac地址+|tolvex 内网ip+|本机对外通信ip:port+|最近活动时间+");
  entry(menu, "通讯模式")->trigger();
  menu->close();
  EXPECT_TRUE(window.clientView->isColumnHidden(1));
  window.updateClientModel();
  EXPECT_TRUE(window.clientView->isColumnHidden(1)) << "a refresh keeps it hidden";

  // A window started later hides it from its first answer on.
  {
    ui_statview::Window next(edge.client());
    next.updateTimer->stop();
    next.updateClientModel();
    EXPECT_TRUE(next.clientView->isColumnHidden(1));
    EXPECT_FALSE(next.clientView->isColumnHidden(0));
    EXPECT_FALSE(next.clientView->isColumnHidden(2));
  }
  menu = headerMenu(window);
  ASSERT_NE(menu, nullptr);
  entry(menu, "通讯模式")->trigger();
  menu->close();
  EXPECT_FALSE(window.clientView->isColumnHidden(1));
}

// The menu key or Shift+F10 as the platform hands it to the focused widget:
// a context menu event of the keyboard's, at the widget's middle.
QMenu* keyboardMenuOf(QWidget* focused) {
  focused->setFocus();
  QContextMenuEvent event(QContextMenuEvent::Keyboard, focused->rect().center(),
                          focused->mapToGlobal(focused->rect().center()));
  QApplication::sendEvent(focused, &event);
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Without the mouse: the header takes no focus, so the table's own context
// menu offers the columns and the fit; the supernode line comes first in
// the tab chain and its menu opens from the keyboard too.
TEST_F(ColumnFit, TheMenusOpenFromTheKeyboard) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  edge.answerRows({peer("a", "p2p", "10.0.0.1/24", 0)});
  window.updateClientModel();

  window.clientView->setCurrentIndex(window.clientView->model()->index(0, 3));
  QMenu* menu = keyboardMenuOf(window.clientView);
  ASSERT_NE(menu, nullptr);
  entry(menu, "复制单元格")->trigger();  // the current cell's
  EXPECT_EQ(QApplication::clipboard()->text(), "10.0.0.1/24");
  entry(menu, "调整列宽以适应内容");
  entry(menu, "通讯模式")->trigger();
  menu->close();
  EXPECT_TRUE(window.clientView->isColumnHidden(1));

  QWidget* line = window.supernodeLabel;
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  line->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), line);
  QTest::keyClick(line, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window.clientView) << "the table comes next";
  menu = keyboardMenuOf(line);
  ASSERT_NE(menu, nullptr);
  entry(menu, "复制此行");
  menu->close();
}

TEST(ColumnChoice, AStoredValueThatIsNoPlainMaskOfHideableColumnsIsPassedOver) {
  const struct {
    const char* stored;
    std::vector<int> hidden;
  } cases[] = {
      {"36", {2, 5}},
      {"63", {}},      // out of range: the name's bit set
      {"0x24", {}},    // not plain decimal
      {"-4", {}},
      {"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x4)", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    {
      QDir().mkpath(QFileInfo(settingsPath()).path());
      QFile file(settingsPath());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(QByteArray("[window]\nhidden_columns=") + c.stored + "\n");
    }
    Edge edge;
    edge.answerRows({peer("a", "p2p", "10.0.0.1/24", 0)});
    ui_statview::Window window(edge.client());
    window.updateTimer->stop();
    const std::string err = captureStderr([&] { window.updateClientModel(); });
    std::vector<int> hidden;
    for (int col = 0; col < 6; ++col) {
      if (window.clientView->isColumnHidden(col)) hidden.push_back(col);
    }
    EXPECT_EQ(hidden, c.hidden);
    EXPECT_EQ(err.find("hidden_columns") != std::string::npos, c.hidden.empty()) << err;
  }
  QFile::remove(settingsPath());
}

TEST_F(ColumnFit, TheUsersWidthsStayUntilTheUserAsksForAFit) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  edge.answerRows({peer("short", "p2p", "10.0.0.1/24", 0)});
  window.updateClientModel();
  const int modeWidth = window.clientView->columnWidth(1);
  window.clientView->header()->resizeSection(0, 60);  // as a drag of the divider does

  edge.answerRows({peer("a-much-longer-name-than-before", "p2p", "10.0.0.1/24", 0)});
  window.updateClientModel();
  EXPECT_EQ(window.clientView->columnWidth(0), 60) << "a refresh keeps the user's width";
  EXPECT_EQ(window.clientView->columnWidth(1), modeWidth);

  fitFromTheHeadersMenu();
  EXPECT_TRUE(columnShowsWhole(window.clientView, 0)) << window.clientView->columnWidth(0);

  // A double-click on the divider fits that one column, within the bound.
  edge.answerRows({peer(std::string(300, 'w'), "p2p", "10.0.0.1/24", 0)});
  window.updateClientModel();
  QHeaderView* header = window.clientView->header();
  const QPoint divider(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, divider);
  EXPECT_GT(window.clientView->columnWidth(0), 60);
  EXPECT_LT(window.clientView->columnWidth(0), nameHint(window.clientView) / 3);
}

TEST_F(ColumnFit, TheNamesTooltipHoldsTheWholeNameAndItsStateAsPlainText) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  edge.answerRows({peer("<b>cam</b> & co", "p2p", "10.0.0.1/24", now)});
  window.updateClientModel();
  const QString tip = window.clientView->model()->index(0, 0).data(Qt::ToolTipRole).toString();
  QTextDocument shown;
  shown.setHtml(tip);
  EXPECT_EQ(shown.toPlainText(), "<b>cam</b> & co\n在线");
}

}  // namespace
}  // namespace ui_test
