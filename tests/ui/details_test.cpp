// A peer's details: every member the edge sent, in its order, unknown ones
// included and hostile text made safe; times as local time and age; a copy
// of it all; the dialog follows its peer and says when it is gone.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "ui_fixture.h"
#include "ui_statview/peer_details.h"

namespace ui_test {
namespace {

using ui_statview::PeerDetails;

// Characters a text view obeys instead of showing: controls, line breaks
// and the bidirectional overrides and isolates.
bool obeyed(QChar c) {
  const ushort u = c.unicode();
  return c.category() == QChar::Other_Control || u == 0x2028 || u == 0x2029 || u == 0x061C ||
         u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

class Details : public WindowTest {
 protected:
  PeerDetails* open() { return window.findChild<PeerDetails*>(); }
  QStringList column(int c) {
    QStringList out;
    for (int i = 0; i < open()->members->topLevelItemCount(); ++i) out << open()->members->topLevelItem(i)->text(c);
    return out;
  }
};

TEST_F(Details, EveryMemberInTheEdgesOrderUnknownAndHostileOnesMadeSafe) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  json row = peer("cam\u202Eexe.txt\x1b[31m", "p2p", "10.0.0.1/24", now - 120);
  row["vendor_note"] = "<b>bold</b>\nsecond line\u2066";
  row["nested"] = {{"a", {1, 2}}, {"b", nullptr}};
  row["long"] = std::string(600, 'h');  // a reply datagram holds at most 1024 bytes
  row["last_p2p"] = now - 7200;
  edge.answerRows({row, peer("other", "p2p", "10.0.0.2/24", now, "02:00:00:00:00:02")});
  window.updateClientModel();

  const int at = shownColumn(window, 2).indexOf("02:00:00:00:00:01");
  ASSERT_GE(at, 0) << shownColumn(window, 2).join(",").toStdString() << window.statusLabel->fullText().toStdString();
  clickCell(window, at, 1);
  QTest::mouseDClick(window.clientView->viewport(), Qt::LeftButton, Qt::NoModifier, cellCenter(window, at, 1));
  ASSERT_NE(open(), nullptr);
  EXPECT_EQ(window.clientView->findChild<QLineEdit*>(), nullptr) << "a double-click edits no cell";
  EXPECT_EQ(column(1).at(2), "02:00:00:00:00:01") << "the row's cells show at once";

  window.updateClientModel();  // the refresh the dialog asked for, then one more
  QStringList names;
  for (auto it = row.begin(); it != row.end(); ++it) names << QString::fromStdString(it.key());
  EXPECT_EQ(column(0), names);
  const QStringList values = column(1);
  const auto value = [&](const char* name) { return values.at(names.indexOf(name)); };
  EXPECT_EQ(value("desc"), "cam\\u202eexe.txt\\u001b[31m");
  EXPECT_EQ(value("vendor_note"), "<b>bold</b>\\nsecond line\\u2066");
  EXPECT_EQ(value("nested"), "{\"a\":[1,2],\"b\":null}");
  EXPECT_EQ(value("long"), QString(600, 'h'));
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\(2 小时前\\)$")
                  .match(value("last_p2p")).hasMatch())
      << value("last_p2p").toStdString();
  EXPECT_TRUE(value("last_seen").endsWith("(2 分钟前)")) << value("last_seen").toStdString();
  EXPECT_EQ(value("last_sent_query"), "0") << "no time: as sent";
  for (const QString& text : column(0) + values + QStringList{open()->windowTitle()}) {
    for (QChar c : text) EXPECT_FALSE(obeyed(c)) << text.toStdString();
  }

  // The copy holds every member, a line each.
  QList<QPushButton*> buttons = open()->findChildren<QPushButton*>();
  auto copy = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->text() == "全部复制"; });
  ASSERT_NE(copy, buttons.end());
  (*copy)->click();
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_EQ(copied.count('\n'), names.size());
  EXPECT_TRUE(copied.contains("vendor_note: <b>bold</b>\\nsecond line\\u2066\n")) << copied.toStdString();

  // Gone from the answer: the dialog says so and keeps what it knew.
  edge.answerRows({peer("other", "p2p", "10.0.0.2/24", now, "02:00:00:00:00:02")});
  window.updateClientModel();
  EXPECT_TRUE(open()->state->text().contains("已不在")) << open()->state->text().toStdString();
  EXPECT_EQ(column(0), names);
}

TEST_F(Details, EnterOnARowOpensItsDetailsOnceAndTheOtherMembersFollow) {
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  edge.answerRows({peer("only", "p2p", "10.0.0.1/24", 0)});
  window.updateClientModel();
  window.clientView->setFocus();
  window.clientView->setCurrentIndex(window.clientView->model()->index(0, 3));
  QTest::keyClick(window.clientView, Qt::Key_Return);
  ASSERT_NE(open(), nullptr);
  QTest::keyClick(window.clientView, Qt::Key_Enter);
  EXPECT_EQ(window.findChildren<PeerDetails*>().size(), 1) << "the open one is raised";
  window.updateClientModel();
  EXPECT_TRUE(column(0).contains("purgeable"));
}

}  // namespace
}  // namespace ui_test
