// The one live table: the difference a refresh works out between the rows
// on screen and the edge's answer (PeerDiff, a table of cases), and what a
// user sees of it in the window (LiveTable): new peers highlighted, peers
// gone kept one refresh longer struck through, the status line's counts,
// the selection and current cell kept on their peers, and nothing at all
// signalled for an unchanged answer or a failed refresh.
#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>

#include "ui_fixture.h"
#include "ui_statview/peer_model.h"

namespace ui_test {
namespace {

using ui_statview::diffPeers;
using ui_statview::PeerChanges;
using ui_statview::PeerMark;
using ui_statview::PeerRecord;
using ui_statview::PeerRows;

// A peer of an answer: name, MAC, socket address and the last-seen text.
struct P {
  // Becomes the row's first cell, the text that shown() prints and the tables compare.
  const char* name;
  const char* mac;
  // Peers of a case share this socket address unless one is given, so twins sharing a MAC are then
  // told apart by nothing but their order.
  const char* sock = "192.0.2.1:7777";
  // A case changes this text to make the last-seen column, column 5, differ between two answers.
  const char* seen = "2023-11-15 06:13:20";
};

// Mode and IP are fixed, so only name, MAC, socket address and last-seen text can differ between
// records; lastSeen is the same number for every record, so only texts move the diff.
PeerRecord recordOf(const P& p) {
  ui_statview::PeerRow row;
  row.cells = {p.name, "p2p", p.mac, "10.0.0.1/24", p.sock, p.seen};
  row.lastSeen = 1700000000;
  return PeerRecord::of(row);
}

// Keeps the answer's order; the model shows it reversed, so the answer's last peer is row 0.
std::vector<PeerRecord> answerOf(const std::vector<P>& peers) {
  std::vector<PeerRecord> out;
  for (const P& p : peers) out.push_back(recordOf(p));
  return out;
}

// Applies changes to rows as the model would, for the tables' sake.
PeerRows applied(PeerRows rows, PeerChanges c) {
  // A whole change carries the complete new row list, which replaces the old rows outright.
  if (c.whole) return std::move(c.rows);
  // Ranges are erased in the order listed, each at its base row as the rows stand after the
  // erasures before it.
  for (const auto& r : c.removed) rows.erase(rows.begin() + r.first, rows.begin() + r.first + r.count);
  // Insertions land at positions in the rows left after every removal.
  for (auto& ins : c.inserted) rows.insert(rows.begin() + ins.first, ins.rows.begin(), ins.rows.end());
  // Updates index the final layout, after removals and insertions, and replace the whole record
  // there.
  for (auto& u : c.updated) rows[std::size_t(u.row)] = u.record;
  return rows;
}

// A table's rows as "name" for a peer, "+name" new, "-name" gone.
QStringList shown(const PeerRows& rows) {
  QStringList out;
  for (const PeerRecord& r : rows) {
    // Rows with no mark get no prefix, so a settled table reads as bare names.
    const QString mark = r.mark == PeerMark::added ? "+" : r.mark == PeerMark::gone ? "-" : "";
    out << mark + r.cells[0];
  }
  return out;
}

// What a change does, in words: "remove 1@2" (a count at a base row),
// "insert 2@0", "update 3:c0,c5" (columns whose text changed), "mark 3"
// (a row whose mark changed), or "whole".
QStringList describe(const PeerChanges& c) {
  QStringList out;
  // A whole change is described by that word alone; its other lists are not looked at.
  if (c.whole) return {"whole"};
  for (const auto& r : c.removed) out << QStringLiteral("remove %1@%2").arg(r.count).arg(r.first);
  for (const auto& i : c.inserted) out << QStringLiteral("insert %1@%2").arg(i.rows.size()).arg(i.first);
  for (const auto& u : c.updated) {
    QStringList cols;
    // texts is a bit mask with bit col set for each changed column: a rename plus a new socket
    // address sets bits 0 and 4 (value 17), giving "c0,c4".
    for (int col = 0; col < 6; ++col) {
      if (u.texts & (1u << col)) cols << QStringLiteral("c%1").arg(col);
    }
    if (!cols.isEmpty()) out << QStringLiteral("update %1:%2").arg(u.row).arg(cols.join(','));
    // One update can yield both a text entry and a mark entry; an update with neither yields
    // nothing.
    if (u.mark) out << QStringLiteral("mark %1").arg(u.row);
  }
  return out;
}

struct DiffCase {
  const char* name;
  std::vector<P> before;  // the answer before (first filled, then settled)
  std::vector<P> after;   // the new answer
  QStringList changes;    // describe()
  QStringList rows;       // the table after, model order (the answer reversed)
  int added, gone;
};

// Distinct MACs identify peers A, B and C; kTwin is shared by the twin cases.
const char* const kA = "02:00:00:00:00:0a";
const char* const kB = "02:00:00:00:00:0b";
const char* const kC = "02:00:00:00:00:0c";
const char* const kTwin = "02:00:00:00:00:77";

// Traced: answer A,B,C shows as C,B,A; dropping B from the answer keeps B at row 1 with its mark
// changed, so "mark 1", rows C,-B,A, one gone.
const DiffCase kDiffCases[] = {
    {"unchanged", {{"A", kA}, {"B", kB}}, {{"A", kA}, {"B", kB}}, {}, {"B", "A"}, 0, 0},
    {"new peer at the end of the answer, on top of the table",
     {{"A", kA}, {"B", kB}}, {{"A", kA}, {"B", kB}, {"C", kC}},
     {"insert 1@0"}, {"+C", "B", "A"}, 1, 0},
    {"new peer in the middle", {{"A", kA}, {"B", kB}}, {{"A", kA}, {"C", kC}, {"B", kB}},
     {"insert 1@1"}, {"B", "+C", "A"}, 1, 0},
    {"peer gone: kept, marked", {{"A", kA}, {"B", kB}, {"C", kC}}, {{"A", kA}, {"C", kC}},
     {"mark 1"}, {"C", "-B", "A"}, 0, 1},
    {"peers moved in the answer: one new layout", {{"A", kA}, {"B", kB}, {"C", kC}},
     {{"C", kC}, {"A", kA}, {"B", kB}}, {"whole"}, {"B", "A", "C"}, 0, 0},
    {"one member changed: its cell only", {{"A", kA}, {"B", kB}},
     {{"A", kA}, {"B", kB, "192.0.2.1:7777", "2023-11-15 06:13:22"}}, {"update 0:c5"},
     {"B", "A"}, 0, 0},
    {"renamed and moved to another socket address: the same peer by its MAC",
     {{"A", kA}, {"B", kB}}, {{"A2", kA, "192.0.2.9:1"}, {"B", kB}}, {"update 1:c0,c4"},
     {"B", "A2"}, 0, 0},
    {"twins sharing a MAC, told apart by socket address in a new order",
     {{"vm1", kTwin, "192.0.2.1:1"}, {"vm2", kTwin, "192.0.2.2:1"}},
     {{"vm2", kTwin, "192.0.2.2:1"}, {"vm1", kTwin, "192.0.2.1:1", "2023-11-15 06:13:21"}},
     {"whole"}, {"vm1", "vm2"}, 0, 0},
    {"twins sharing MAC and socket address, by their order",
     {{"vm1", kTwin}, {"vm2", kTwin}}, {{"vm1", kTwin}, {"vm2-renamed", kTwin}},
     {"update 0:c0"}, {"vm2-renamed", "vm1"}, 0, 0},
    {"a twin leaves: the one whose socket address is gone",
     {{"vm1", kTwin, "192.0.2.1:1"}, {"vm2", kTwin, "192.0.2.2:1"}},
     {{"vm2", kTwin, "192.0.2.2:1"}}, {"mark 1"}, {"vm2", "-vm1"}, 0, 1},
    {"a peer whose MAC changes is a new peer, and the old one gone",
     {{"A", kA}, {"B", kB}}, {{"A", kA}, {"B", kC}}, {"insert 1@1", "mark 0"},
     {"-B", "+B", "A"}, 1, 1},
    {"empty after full: every row kept, marked", {{"A", kA}, {"B", kB}}, {}, {"mark 0", "mark 1"},
     {"-B", "-A"}, 0, 2},
};

TEST(PeerDiff, TableOfCases) {
  for (const DiffCase& c : kDiffCases) {
    // Names the failing case in the test output, since every case runs in this one test.
    SCOPED_TRACE(c.name);
    // The first answer fills the table and marks nothing.
    const PeerChanges first = diffPeers({}, false, answerOf(c.before));
    EXPECT_EQ(first.added, 0);
    const PeerRows before = applied({}, first);
    // From here the diff runs against a table that already holds rows, with true as the second
    // argument.
    const PeerChanges changes = diffPeers(before, true, answerOf(c.after));
    EXPECT_EQ(describe(changes), c.changes);
    const PeerRows after = applied(before, changes);
    EXPECT_EQ(shown(after), c.rows);
    EXPECT_EQ(changes.added, c.added);
    EXPECT_EQ(changes.gone, c.gone);
    // rowCount must match the rows after applying, gone rows still included.
    EXPECT_EQ(changes.rowCount, static_cast<int>(after.size()));

    // The same answer once more: the marks go (a row gone goes with its
    // mark), then nothing changes at all.
    const PeerChanges settle = diffPeers(after, true, answerOf(c.after));
    const PeerRows settled = applied(after, settle);
    for (const PeerRecord& r : settled) EXPECT_EQ(r.mark, PeerMark::none);
    // With gone rows removed, the table holds exactly one row per peer of the answer.
    EXPECT_EQ(settled.size(), c.after.size());
    // A third identical answer must produce no change at all.
    EXPECT_TRUE(diffPeers(settled, true, answerOf(c.after)).empty());
  }
}

// In model order before[0] is B and before[1] is A; only B's last-seen text changes.
TEST(PeerDiff, UnchangedTextsAreSharedAndKeepTheirSerial) {
  const PeerRows before = applied({}, diffPeers({}, false, answerOf({{"A", kA}, {"B", kB}})));
  const PeerChanges c =
      diffPeers(before, true, answerOf({{"A", kA}, {"B", kB, "192.0.2.1:7777", "later"}}));
  ASSERT_EQ(c.updated.size(), 1u);
  const PeerRecord& b = c.updated[0].record;
  // B's unchanged name shares its string data with the old cell rather than holding a fresh copy.
  EXPECT_TRUE(b.cells[0].isSharedWith(before[0].cells[0]));
  EXPECT_NE(b.serial, before[0].serial) << "its texts changed";
  const PeerRows after = applied(before, c);
  // A, not in the update list, keeps the serial it had.
  EXPECT_EQ(after[1].serial, before[1].serial);
}

// 100 peers, every odd-indexed one dropped: the first diff only marks the 50, the next must remove
// 50 scattered rows and sends one whole change instead.
TEST(PeerDiff, ManyScatteredChangesComeWhole) {
  std::vector<P> peers;
  std::vector<std::string> macs;
  // The MAC strings are all built before any pointer into them is taken, so the c_str() pointers
  // in peers stay valid.
  for (int i = 0; i < 100; ++i) macs.push_back("02:00:00:00:01:" + std::to_string(10 + i));
  for (int i = 0; i < 100; ++i) peers.push_back({"p", macs[std::size_t(i)].c_str()});
  const PeerRows before = applied({}, diffPeers({}, false, answerOf(peers)));
  std::vector<P> fewer;
  for (int i = 0; i < 100; i += 2) fewer.push_back(peers[std::size_t(i)]);
  const PeerChanges c = diffPeers(before, true, answerOf(fewer));
  EXPECT_FALSE(c.whole) << "peers gone are only marked";
  const PeerRows marked = applied(before, c);
  const PeerChanges next = diffPeers(marked, true, answerOf(fewer));
  EXPECT_TRUE(next.whole) << "50 rows removed one by one";
  // moved maps each of the 100 old rows to its new row, or -1 for a row removed.
  ASSERT_EQ(next.moved.size(), 100u);
  // Old row 0 is answer index 99, odd, so dropped; old row 1 is index 98, now row 0; old row 99 is
  // index 0, now row 49.
  EXPECT_EQ(next.moved[0], -1) << "the last peer of the answer, gone";
  EXPECT_EQ(next.moved[1], 0);
  EXPECT_EQ(next.moved[99], 49);
  EXPECT_EQ(shown(applied(marked, next)).size(), 50);
}

class LiveTable : public WindowTest {
 protected:
  // The window is shown and exposed first, since the tests read view state, popups and fonts from
  // a laid-out window.
  LiveTable() {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // n sets IP 10.0.0.n, MAC ending in 10+n and socket 192.0.2.n:7777; n=7 gives MAC
  // 02:00:00:00:00:17, the one the selection test checks.
  static json named(const std::string& name, int n, json seen = 0) {
    return peer(name, "p2p", "10.0.0." + std::to_string(n) + "/24", std::move(seen),
                "02:00:00:00:00:" + std::to_string(10 + n), "192.0.2." + std::to_string(n) + ":7777");
  }

  // Every signal of the table and of the proxy in front of it.
  struct Spies {
    explicit Spies(QAbstractItemModel* m)
        : changed(m, &QAbstractItemModel::dataChanged),
          inserted(m, &QAbstractItemModel::rowsInserted),
          removed(m, &QAbstractItemModel::rowsRemoved),
          layout(m, &QAbstractItemModel::layoutChanged),
          reset(m, &QAbstractItemModel::modelReset),
          header(m, &QAbstractItemModel::headerDataChanged) {}
    // Sums all six spies, so a nonzero count means the model signalled something of any kind.
    int count() const {
      return changed.count() + inserted.count() + removed.count() + layout.count() + reset.count() +
             header.count();
    }
    QSignalSpy changed, inserted, removed, layout, reset, header;
  };

  // -1 when the name is not among the rows shown.
  int rowOf(const QString& name) { return allRowsShown(window).indexOf(name); }
};

TEST_F(LiveTable, AnUnchangedAnswerSignalsNothing) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  edge.answerRows({named("A", 1, now), named("B", 2, now - 3600), named("C", 3, nullptr)});
  window.updateClientModel();
  // The second identical answer clears the first answer's state, so later refreshes have nothing
  // left to change.
  window.updateClientModel();  // settles
  QAbstractItemModel* table = tableModel(window);
  ASSERT_NE(table, nullptr);
  // Spies are attached only after settling, so they see just the refreshes that follow.
  Spies onTable(table), onProxy(window.clientModel);
  for (int i = 0; i < 3; ++i) window.updateClientModel();
  EXPECT_EQ(onTable.count(), 0);
  EXPECT_EQ(onProxy.count(), 0);
  EXPECT_EQ(shownColumn(window), QStringList({"C", "B", "A"}));
}

TEST_F(LiveTable, AFailedRefreshChangesNothing) {
  edge.answerRows({named("A", 1), named("B", 2)});
  window.updateClientModel();
  window.updateClientModel();
  QAbstractItemModel* table = tableModel(window);
  Spies onTable(table), onProxy(window.clientModel);
  edge.setScript([](const Request& r) {
    return std::vector<Action>{
        testing_support::send(testing_support::reply(r.tag, "error", {{"error", "busy"}}))};
  });
  captureStderr([&] { window.updateClientModel(); });
  EXPECT_EQ(onTable.count(), 0);
  EXPECT_EQ(onProxy.count(), 0);
  // The same model object stays in place: a failed refresh does not replace the table.
  EXPECT_EQ(tableModel(window), table);
  EXPECT_EQ(allRowsShown(window), QStringList({"B", "A"}));
  EXPECT_TRUE(rowsLookGreyed(window));
}

TEST_F(LiveTable, OneMemberChangedSignalsItsCellOnly) {
  edge.answerRows({named("A", 1), named("B", 2), named("C", 3)});
  window.updateClientModel();
  window.updateClientModel();
  QAbstractItemModel* table = tableModel(window);
  Spies onTable(table);
  // Only B's last_seen moves, from 0 to 1700000000; B is row 1 of the reversed table.
  edge.answerRows({named("A", 1), named("B", 2, 1700000000), named("C", 3)});
  window.updateClientModel();
  // Exactly one signal: a dataChanged whose range starts and ends at that single cell.
  ASSERT_EQ(onTable.count(), 1);
  const QList<QVariant> args = onTable.changed.at(0);
  EXPECT_EQ(args.at(0).toModelIndex(), table->index(1, 5));
  EXPECT_EQ(args.at(1).toModelIndex(), table->index(1, 5));
  EXPECT_EQ(table->index(1, 5).data().toString(), "2023-11-15 06:13:20");
}

TEST_F(LiveTable, NewPeersAreHighlightedAndGonePeersStayOneRefreshStruckThrough) {
  edge.answerRows({named("A", 1), named("B", 2), named("C", 3)});
  window.updateClientModel();
  // The first answer marks nothing.
  for (int r = 0; r < 3; ++r) {
    EXPECT_FALSE(window.clientModel->index(r, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(shownGone(window, r));
  }
  // No "+" in the status line, since no peer counts as added.
  EXPECT_EQ(window.statusLabel->fullText().indexOf("+"), -1);

  // D and E arrive, B leaves; B must stay one refresh longer, marked.
  edge.answerRows({named("A", 1), named("C", 3), named("D", 4), named("E", 5)});
  window.updateClientModel();
  EXPECT_EQ(allRowsShown(window), QStringList({"E", "D", "C", "B", "A"}));
  const QAbstractItemModel* view = window.clientModel;
  const int d = rowOf("D"), b = rowOf("B");
  EXPECT_TRUE(view->index(d, 3).data(Qt::BackgroundRole).isValid()) << "new: highlighted";
  EXPECT_TRUE(view->index(b, 2).data(Qt::FontRole).value<QFont>().strikeOut()) << "gone: struck";
  EXPECT_TRUE(shownGone(window, b));
  EXPECT_EQ(view->index(b, 0).data().toString(), "B") << "the marks change no text";
  const QString line = window.statusLabel->fullText();
  // Four clients: the gone row B is shown but not counted.
  EXPECT_NE(line.indexOf("共 4 个客户端"), -1) << line.toStdString();
  EXPECT_NE(line.indexOf("+2 −1"), -1) << line.toStdString();

  // Copying a row gone copies its texts as they were.
  window.clientView->selectionModel()->select(
      view->index(b, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Cleared first so text left on the clipboard cannot satisfy the check.
  QApplication::clipboard()->clear();
  QTest::keySequence(window.clientView, QKeySequence::Copy);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("B\t")) << QApplication::clipboard()->text().toStdString();

  // The next refresh: the highlight is gone and so is B.
  window.updateClientModel();
  EXPECT_EQ(allRowsShown(window), QStringList({"E", "D", "C", "A"}));
  EXPECT_FALSE(view->index(rowOf("D"), 3).data(Qt::BackgroundRole).isValid());
  EXPECT_EQ(window.statusLabel->fullText().indexOf("+"), -1);
}

TEST_F(LiveTable, TheHighlightFadesByTheNextRefresh) {
  edge.answerRows({named("A", 1)});
  window.updateClientModel();
  edge.answerRows({named("A", 1), named("B", 2)});
  window.updateClientModel();
  const QModelIndex b = window.clientModel->index(rowOf("B"), 0);
  const double start = b.data(Qt::BackgroundRole).value<QColor>().alphaF();
  EXPECT_GT(start, 0);
  // Partway through the fade the highlight's alpha must have fallen below its start.
  QTest::qWait(600);
  const double later = b.data(Qt::BackgroundRole).value<QColor>().alphaF();
  EXPECT_LT(later, start);
  // After 600 ms plus kFadeMs the fade is over and no background is given at all.
  QTest::qWait(ui_statview::PeerTableModel::kFadeMs);
  EXPECT_FALSE(b.data(Qt::BackgroundRole).isValid());
}

TEST_F(LiveTable, SelectedPeerStaysSelectedAndCurrentAsRowsBeforeItComeAndGo) {
  std::vector<json> rows;
  for (int i = 1; i <= 9; ++i) rows.push_back(named("P" + std::to_string(i), i));
  edge.answerRows(rows);
  window.updateClientModel();
  // Sorted by name, P1 to P9 sit at rows 0 to 8.
  clickHeader(window, 0);  // by name: P1 .. P9
  ASSERT_EQ(shownColumn(window).first(), "P1");
  // Row 6 is P7; column 4 is its socket address cell.
  clickCell(window, 6, 4);  // P7, its socket address cell current
  ASSERT_EQ(selectedMacs(window), QStringList({"02:00:00:00:00:17"}));

  // Rows before it go and come: P2 and P3 leave, P0 and P00 arrive.
  std::vector<json> next = {named("P0", 20), named("P00", 21)};
  for (int i = 1; i <= 9; ++i) {
    if (i != 2 && i != 3) next.push_back(named("P" + std::to_string(i), i));
  }
  // Round one inserts P0 and P00 and marks P2 and P3 gone; round two removes them. The selection
  // and current cell must hold through both.
  for (int round = 0; round < 2; ++round) {
    edge.answerRows(next);
    window.updateClientModel();
    EXPECT_EQ(selectedMacs(window), QStringList({"02:00:00:00:00:17"})) << round;
    const QModelIndex current = window.clientView->currentIndex();
    EXPECT_EQ(current.siblingAtColumn(0).data().toString(), "P7") << round;
    EXPECT_EQ(current.column(), 4);
  }
  // Name order puts "P0" before "P00" before "P1".
  EXPECT_EQ(shownColumn(window), QStringList({"P0", "P00", "P1", "P4", "P5", "P6", "P7", "P8", "P9"}));

  // The sort moves it: renamed, it goes to the top.
  for (json& r : next) {
    // Only the name changes; the MAC stays, so the diff treats it as the same peer.
    if (r["desc"] == "P7") r["desc"] = "A7";
  }
  edge.answerRows(next);
  window.updateClientModel();
  EXPECT_EQ(shownColumn(window).first(), "A7");
  EXPECT_EQ(selectedMacs(window), QStringList({"02:00:00:00:00:17"}));
  EXPECT_EQ(window.clientView->currentIndex().siblingAtColumn(0).data().toString(), "A7");
  // The current cell followed the peer to row 0 as the sort moved it.
  EXPECT_EQ(window.clientView->currentIndex().row(), 0);
}

}  // namespace
}  // namespace ui_test
