// The window as a screen reader meets it, through Qt's accessibility
// interfaces, the tree Qt's bridge hands to AT-SPI and UI Automation: each
// part named and described, the two lines named by their whole texts, and
// the name cells telling the online state in words.
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QDateTime>
#include <QPushButton>
#include <QTreeView>
#include <QLineEdit>

#include "ui_fixture.h"
#include "ui_statview/supernodes.h"

namespace ui_test {
namespace {

using Accessible = WindowTest;

TEST_F(Accessible, EachPartIsNamedAndDescribedAndNameCellsSayTheOnlineState) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  edge.answerRows({peer("camera-now", "p2p", "10.0.0.1/24", now),
                   peer("camera-away", "pSp", "10.0.0.2/24", now - 185),
                   peer("camera-never", "pSp", "10.0.0.3/24", nullptr)});
  window.updateClientModel();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const struct {
    QWidget* widget;
    const char* name;  // or the start of it, for the two lines
    const char* description;
  } parts[] = {
      {window.clientView, "客户端列表", "本机边缘节点的客户端，每 2 秒刷新；名称一栏说明是否在线"},
      {window.filterPatternLineEdit, "搜索", "按正则表达式筛选客户端列表，不区分大小写"},
      {window.settingsButton, "设置", "端口、管理密码和在线阈值 (Ctrl+,)"},
      {window.supernodeLabel, "超级节点：", "正在使用的超级节点；右键单击可查看全部"},
      {window.statusLabel, "状态：共 3 个客户端，1 个在线，更新于",
       "列表的客户端数、在线数和更新时间，或刷新失败的原因"},
  };
  for (const auto& p : parts) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(p.widget);
    ASSERT_NE(a, nullptr) << p.name;
    EXPECT_TRUE(a->text(QAccessible::Name).startsWith(QString::fromUtf8(p.name)))
        << a->text(QAccessible::Name).toStdString();
    EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(p.description)) << p.name;
  }
  // A line cut to the window's width is read whole.
  window.resize(300, 400);
  QApplication::processEvents();
  EXPECT_NE(window.statusLabel->text(), window.statusLabel->fullText());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(window.statusLabel)->text(QAccessible::Name),
            "状态：" + window.statusLabel->fullText());

  // The table's cells as the reader walks them, row by row.
  QAccessibleTableInterface* table =
      QAccessible::queryAccessibleInterface(window.clientView)->tableInterface();
  ASSERT_NE(table, nullptr);
  QStringList names;
  for (int r = 0; r < table->rowCount(); ++r) names << table->cellAt(r, 0)->text(QAccessible::Name);
  names.sort();
  EXPECT_EQ(names, QStringList({"camera-away，离线，3 分钟前", "camera-never，离线，没有最近活动时间",
                                "camera-now，在线"}));
  EXPECT_EQ(table->cellAt(0, 1)->text(QAccessible::Name),
            window.clientView->model()->index(0, 1).data().toString())
      << "other cells read as shown";
}

}  // namespace
}  // namespace ui_test
