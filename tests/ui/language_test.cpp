// The window in the user's language: the same scenes read in English under
// an English locale and exactly as written (Chinese) under the C locale or
// a Chinese one. ctest runs each group with its own locale.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>

#include <memory>

#include "ui_fixture.h"
#include "ui_statview/user_language.h"

namespace ui_test {
namespace {

using testing_support::reply;
using testing_support::send;

TEST(LanguageChoice, FirstLanguageThatIsChineseOrHasATranslation) {
  const QString english = QStringLiteral(":/translations/tolvexa-monitor_en.qm");
  const struct {
    QStringList languages;
    QString chosen;
  } cases[] = {
      {{"en-US", "en", "en-Latn-US"}, english},
      {{"en-GB"}, english},
      {{"en_AU"}, english},
      // Without a translation of its own, a language is passed over.
      {{"fr", "fr-FR", "en", "en-US"}, english},
      {{"de-DE"}, {}},
      {{"xx-unknown", "en"}, english},
      // The texts as written.
      {{"C"}, {}},
      {{"POSIX"}, {}},
      {{"C.UTF-8"}, {}},
      {{"zh-CN", "zh", "en"}, {}},
      {{"zh-Hant-TW"}, {}},
      {{"de", "zh-CN", "en"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui_statview::translationFor(c.languages), c.chosen) << c.languages.join(',').toStdString();
  }
}

// The menu Qt gives the search field, as its actions read.
QString searchFieldMenu(ui_statview::Window& window) {
  std::unique_ptr<QMenu> menu(window.filterPatternLineEdit->createStandardContextMenu());
  QStringList out;
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator()) out << a->text().section(QLatin1Char('\t'), 0, 0);
  }
  return out.join('|');
}

// Qt's Chinese texts are found where this program runs from: beside it
// (the Windows folder, and the build's bin/ under Wine) or in Qt's own
// translations folder (Debian).
TEST(LanguageChoice, QtsChineseTextsAreFoundForTheSearchFieldsMenu) {
  ASSERT_TRUE(ui_statview::useQtTranslation("zh_CN"));
  Edge edge;
  ui_statview::Window window(edge.client());
  const QString menu = searchFieldMenu(window);
  for (const char* text : {"撤消(&U)", "复制(&C)", "粘贴(&P)"}) {
    EXPECT_TRUE(menu.contains(text)) << text << " in " << menu.toStdString();
  }
}

// What a user reads in the window through one refresh that fails and one
// that brings two peers, with times written as T.
struct Scene {
  QString title, box, searchLabel, headers, waiting, failed, counted, searched, tooltips, menus;
  // Qt's own texts: the search field's menu, and an invalid pattern's hint.
  QString qtMenu, invalid;
};

class LanguageRun : public WindowTest {
 protected:
  static QString timesAsT(QString text) {
    return text.replace(QRegularExpression("(\\d{4}-\\d\\d-\\d\\d )?\\d\\d:\\d\\d:\\d\\d"), "T");
  }
  QString line() const { return timesAsT(window.statusLabel->fullText()); }

  QString headers() const {
    QStringList out;
    const QAbstractItemModel* m = window.clientView->model();
    for (int c = 0; c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal).toString();
    return out.join('|');
  }

  static QString actionTexts(QMenu* menu) {
    QStringList out;
    if (menu == nullptr) return "no menu";
    for (QAction* a : menu->actions()) out << a->text();
    menu->close();
    return out.join('|');
  }

  Scene play() {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    Scene s;
    s.title = window.windowTitle();
    s.box = window.clientGroupBox->title();
    s.searchLabel = window.filterPatternLabel->text();
    s.waiting = line().replace(QString::number(edge.client().port), "P");

    edge.setScript([](const Request& r) {
      return std::vector<Action>{send(reply(r.tag, "error", {{"error", "not ready"}}))};
    });
    captureStderr([&] { window.updateClientModel(); });
    s.failed = line().replace(QString::number(edge.client().port), "P");

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", now - 3700, "02:00:00:00:00:01"),
                     peer("beta", "pSp", "10.0.0.2/24", now - 2 * 86400 - 60, "02:00:00:00:00:02")});
    window.updateClientModel();
    s.headers = headers();
    s.counted = line();
    const QAbstractItemModel* m = window.clientView->model();
    s.tooltips = m->index(0, 5).data(Qt::ToolTipRole).toString() + '|' +
                 m->index(1, 5).data(Qt::ToolTipRole).toString();

    const QPoint at = window.statusLabel->rect().center();
    QContextMenuEvent onLine(QContextMenuEvent::Mouse, at, window.statusLabel->mapToGlobal(at));
    QApplication::sendEvent(window.statusLabel, &onLine);
    s.menus = actionTexts(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    emit window.clientView->customContextMenuRequested(cellCenter(window, 0, 0));
    s.menus += '|' + actionTexts(qobject_cast<QMenu*>(QApplication::activePopupWidget()));

    QTest::keyClicks(window.filterPatternLineEdit, "psp");
    waitForSearch(window);
    s.searched = line();
    s.qtMenu = searchFieldMenu(window);
    window.filterPatternLineEdit->setText("(");
    s.invalid = line().section(QStringLiteral("；"), -1).section(QStringLiteral("; "), -1);
    return s;
  }

  static void expectScene(const Scene& got, const Scene& want) {
    const struct {
      const char* name;
      const QString& got;
      const QString& want;
    } fields[] = {
        {"title", got.title, want.title},
        {"group box", got.box, want.box},
        {"search label", got.searchLabel, want.searchLabel},
        {"headers", got.headers, want.headers},
        {"waiting", got.waiting, want.waiting},
        {"failed", got.failed, want.failed},
        {"counted", got.counted, want.counted},
        {"searched", got.searched, want.searched},
        {"tooltips", got.tooltips, want.tooltips},
        {"menus", got.menus, want.menus},
        {"Qt's menu", got.qtMenu, want.qtMenu},
        {"invalid pattern", got.invalid, want.invalid},
    };
    for (const auto& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
  }
};

// The search field's keys, which no translation may lose: Ctrl+F from the
// table focuses the field and selects what it holds, so typing replaces
// it; Escape there empties it and every row shows again.
class SearchKeys : public WindowTest {
 protected:
  void findAndClear() {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", now, "02:00:00:00:00:01"),
                     peer("beta", "pSp", "10.0.0.2/24", now, "02:00:00:00:00:02")});
    window.updateClientModel();
    QLineEdit* field = window.filterPatternLineEdit;
    field->setText("psp");
    waitForSearch(window);
    ASSERT_EQ(window.clientView->model()->rowCount(), 1);

    window.clientView->setFocus();
    ASSERT_TRUE(window.clientView->hasFocus());
    QTest::keySequence(window.clientView, QKeySequence(QKeySequence::Find));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), "psp");
    QTest::keyClicks(field, "al");
    EXPECT_EQ(field->text(), "al");

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), "");
    waitForSearch(window);
    EXPECT_EQ(window.clientView->model()->rowCount(), 2);
    // Escape in the table leaves the search alone.
    field->setText("beta");
    window.clientView->setFocus();
    QTest::keyClick(window.clientView, Qt::Key_Escape);
    EXPECT_EQ(field->text(), "beta");
  }
};

using EnglishKeys = SearchKeys;
using AsWrittenKeys = SearchKeys;

TEST_F(EnglishKeys, CtrlFFindsAndEscapeClears) { findAndClear(); }
TEST_F(AsWrittenKeys, CtrlFFindsAndEscapeClears) { findAndClear(); }

using English = LanguageRun;
using AsWritten = LanguageRun;

TEST_F(English, TheWindowReadsInEnglish) {
  const Scene s = play();
  expectScene(s, {"Tolvexa Device Monitor",
                  "Tolvex network clients (this computer not included)",
                  "&Search:",
                  "Device name|Mode|tolvex MAC address|tolvex IP address|Public IP:port|Last seen",
                  "Waiting for the edge at 127.0.0.1:P to answer…",
                  "Could not get the list from 127.0.0.1:P (since T): the edge reported an error: not ready",
                  "2 clients, 0 online, updated at T",
                  "showing 1 of 2 clients, 0 online, updated at T",
                  "1 hour ago|2 days ago",
                  "Copy status|Copy error message|Copy rows|Copy cell||Device name|Mode|tolvex MAC "
                  "address|tolvex IP address|Public IP:port|Last seen||Fit columns to their content",
                  "&Undo|&Redo|Cu&t|&Copy|&Paste|Delete|Select All",
                  "invalid search pattern: missing closing parenthesis"});
  // Nothing the user read is left in Chinese.
  const QRegularExpression han("\\p{Han}");
  for (const QString& text : {s.title, s.box, s.searchLabel, s.headers, s.waiting, s.failed,
                              s.counted, s.searched, s.tooltips, s.menus}) {
    EXPECT_FALSE(han.match(text).hasMatch()) << text.toStdString();
  }
}

TEST_F(AsWritten, TheWindowReadsAsWrittenInChinese) {
  expectScene(play(), {"Tolvexa Device Monitor",
                       "tolvex网络客户端列表(不包括本机)",
                       "&搜索:",
                       "设备名称|通讯模式|tolvex mac地址|tolvex 内网ip|本机对外通信ip:port|最近活动时间",
                       "正在等待 127.0.0.1:P 上的边缘节点应答…",
                       "未能从 127.0.0.1:P 取得列表（自 T 起）：边缘节点报错：not ready",
                       "共 2 个客户端，0 个在线，更新于 T",
                       "显示 1 / 2 个客户端，0 个在线，更新于 T",
                       "1 小时前|2 天前",
                       "复制状态|复制错误信息|复制行|复制单元格||设备名称|通讯模式|tolvex mac地址|tolvex "
                       "内网ip|本机对外通信ip:port|最近活动时间||调整列宽以适应内容",
                       "撤消(&U)|重做(&R)|剪切(&T)|复制(&C)|粘贴(&P)|删除|全选",
                       "搜索式无效：缺少右括号"});
}

}  // namespace
}  // namespace ui_test
