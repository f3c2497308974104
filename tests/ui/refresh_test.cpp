// The refresh: the table filled from the edge's answer, its order and cell
// texts, the failure path, and the one table that every refresh updates.

#include <QPointer>
#include <QStandardItemModel>
#include <QSignalSpy>

#include "ui_fixture.h"
#include "ui_statview/peer_model.h"

namespace ui_test {
namespace {

using Refresh = WindowTest;
using testing_support::reply;
using testing_support::send;

QStringList modelColumn(QAbstractItemModel* m, int column) {
  QStringList out;
  for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data().toString();
  return out;
}

QStringList rowTexts(QAbstractItemModel* m, int row) {
  QStringList out;
  for (int c = 0; c < m->columnCount(); ++c) out << m->data(m->index(row, c)).toString();
  return out;
}

TEST_F(Refresh, EmptyAnswerGivesTheSixHeadersAndNoRows) {
  edge.answerRows({});
  window.updateClientModel();

  QAbstractItemModel* m = tableModel(window);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->rowCount(), 0);
  QStringList headers;
  for (int c = 0; c < m->columnCount(); ++c) headers << m->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(headers, QStringList({"设备名称", "通讯模式", "tolvex mac地址", "tolvex 内网ip",
                                  "本机对外通信ip:port", "最近活动时间"}));
  EXPECT_EQ(window.clientView->header()->count(), 6);
}

TEST_F(Refresh, ModelHoldsTheAnswerReversedAndTheViewKeepsThatOrderForEqualModes) {
  edge.answerRows({peer("A", "p2p", "10.0.0.1/24", 0), peer("B", "p2p", "10.0.0.2/24", 0),
                   peer("C", "p2p", "10.0.0.3/24", 0)});
  window.updateClientModel();

  EXPECT_EQ(modelColumn(tableModel(window), 0), QStringList({"C", "B", "A"}));
  EXPECT_EQ(shownColumn(window), QStringList({"C", "B", "A"}));
  EXPECT_EQ(window.clientView->header()->sortIndicatorSection(), 1);
}

TEST_F(Refresh, CellTextsAndLocalTimes) {
  // Rows are listed in reverse, so the last answered row is model row 0.
  edge.answerRows({
      // last_seen cases, each with its expected text at UTC+8.
      peer("epoch", "p2p", "10.0.0.1/24", 0),
      peer("2023", "p2p", "10.0.0.1/24", 1700000000),
      peer("before-epoch", "p2p", "10.0.0.1/24", -1),
      peer("fraction", "p2p", "10.0.0.1/24", 1.75),
      peer("null", "p2p", "10.0.0.1/24", nullptr),
      // Non-text values show as their JSON text; null shows nothing.
      json{{"desc", nullptr},
           {"mode", 5},
           {"macaddr", true},
           {"ip4addr", {{"a", 1}}},
           {"sockaddr", {1, 2}},
           {"last_seen", 0}},
      peer("网关", "pSp", "10.0.0.9/24", 0, "AA:BB:CC:DD:EE:FF", "192.0.2.7:50000"),
  });
  window.updateClientModel();
  QAbstractItemModel* m = tableModel(window);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->rowCount(), 7);

  EXPECT_EQ(rowTexts(m, 0), QStringList({"网关", "pSp", "AA:BB:CC:DD:EE:FF", "10.0.0.9/24",
                                         "192.0.2.7:50000", "1970-01-01 08:00:00"}));
  EXPECT_EQ(rowTexts(m, 1), QStringList({"", "5", "true", R"({"a":1})", "[1,2]",
                                         "1970-01-01 08:00:00"}));
  EXPECT_EQ(modelColumn(m, 5),
            QStringList({"1970-01-01 08:00:00", "1970-01-01 08:00:00", "", "1970-01-01 08:00:01",
                         "1970-01-01 07:59:59", "2023-11-15 06:13:20", "1970-01-01 08:00:00"}));
  // Read-only: the next refresh would throw an edit away.
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(m->flags(m->index(0, c)), Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                                            Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
  }
}

TEST_F(Refresh, AddDeviceInsertsAtTheTopAndMatchesWhatTheRefreshFills) {
  const std::vector<json> rows = {peer("A", "p2p", "10.0.0.1/24", 0),
                                  peer("B", "pSp", "10.0.0.2/24", 1700000000),
                                  peer("C", "p2p", "10.0.0.3/24", nullptr)};
  edge.answerRows(rows);
  QAbstractItemModel* built = window.updateDeviceStatModel();
  EXPECT_EQ(built, tableModel(window)) << "the window's one table, refreshed";
  EXPECT_EQ(built->parent(), &window);

  const QStringList times = {"1970-01-01 08:00:00", "2023-11-15 06:13:20", ""};
  QStandardItemModel byHand(0, 6);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json& r = rows[i];
    window.addDevice(&byHand, QString::fromStdString(r["desc"]), QString::fromStdString(r["mode"]),
                     QString::fromStdString(r["macaddr"]), QString::fromStdString(r["ip4addr"]),
                     QString::fromStdString(r["sockaddr"]), times[int(i)]);
  }
  ASSERT_EQ(byHand.rowCount(), 3);
  EXPECT_EQ(modelColumn(&byHand, 0), QStringList({"C", "B", "A"}));
  ASSERT_EQ(built->rowCount(), 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(rowTexts(built, r), rowTexts(&byHand, r)) << r;
  }

  // Into the window's table, a row added by hand shows at once, read-only
  // as the others; the next refresh shows the edge's answer again.
  window.addDevice(built, "D", "p2p", "02:00:00:00:00:09", "10.0.0.4/24", "192.0.2.9:1", "");
  EXPECT_EQ(modelColumn(built, 0), QStringList({"D", "C", "B", "A"}));
  EXPECT_EQ(built->flags(built->index(0, 0)), built->flags(built->index(1, 0)));
  window.updateClientModel();
  EXPECT_EQ(shownColumn(window), QStringList({"C", "A", "B"})) << "sorted by mode";
}

// Each failure after a good refresh: the good rows, the model and the user's
// column width stay, the partly built model is gone, the message names the
// failure on standard error and in the status line, the rows are greyed,
// and the next good refresh replaces the rows and clears the warning.
TEST_F(Refresh, FailedRefreshKeepsTheEarlierTable) {
  auto rowWith = [](const char* member, json value) {
    json r = peer("bad", "p2p", "10.0.0.9/24", 0);
    if (value.is_discarded()) {
      r.erase(member);
    } else {
      r[member] = std::move(value);
    }
    return r;
  };
  const json missing = json(json::value_t::discarded);
  struct Case {
    const char* name;
    testing_support::ScriptedEdge::Script script;
    std::string message;  // expected inside the stderr line
  };
  const auto rowsAnswer = testing_support::answering;
  const std::vector<Case> cases = {
      {"row without desc", rowsAnswer({peer("ok", "p2p", "10.0.0.1/24", 0), rowWith("desc", missing)}),
       "row 2 of the answer lacks \"desc\""},
      {"row without last_seen", rowsAnswer({rowWith("last_seen", missing)}),
       "row 1 of the answer lacks \"last_seen\""},
      {"last_seen a bool", rowsAnswer({rowWith("last_seen", true)}), "\"last_seen\" is not a number"},
      {"last_seen a text", rowsAnswer({rowWith("last_seen", "1700000000")}),
       "\"last_seen\" is not a number"},
      {"last_seen beyond any clock", rowsAnswer({rowWith("last_seen", 1e300)}),
       "\"last_seen\" is out of range"},
      {"error reply",
       [](const Request& r) {
         return std::vector<Action>{send(reply(r.tag, "error", {{"error", "unknown command"}}))};
       },
       "Error: unknown command"},
      {"subscription instead of rows",
       [](const Request& r) { return std::vector<Action>{send(reply(r.tag, "subscribe"))}; },
       "subscription"},
      {"no answer", [](const Request&) { return std::vector<Action>{}; }, ""},
      {"rows that never end",
       [](const Request& r) {
         return std::vector<Action>{
             send(reply(r.tag, "begin")),
             testing_support::send_forever(reply(r.tag, "row", {{"desc", std::string(900, 'x')}}))};
       },
       "passed the 64 MiB"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edge.answerRows({peer("one", "p2p", "10.0.0.1/24", 0), peer("two", "p2p", "10.0.0.2/24", 0)});
    window.updateClientModel();
    QAbstractItemModel* good = tableModel(window);
    window.clientView->setColumnWidth(0, 300);

    edge.setScript(c.script);
    const std::string err = captureStderr([&] { window.updateClientModel(); });
    EXPECT_EQ(err.rfind("tolvexa-monitor: refresh failed: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(tableModel(window), good);
    EXPECT_EQ(shownColumn(window), QStringList({"two", "one"}));
    EXPECT_EQ(window.clientView->columnWidth(0), 300);
    EXPECT_TRUE(window.statusLabel->isWarning());
    EXPECT_TRUE(window.statusLabel->failureMessage().contains(QString::fromStdString(c.message)))
        << window.statusLabel->failureMessage().toStdString();
    EXPECT_TRUE(rowsLookGreyed(window));

    edge.answerRows({peer("three", "p2p", "10.0.0.3/24", 0)});
    EXPECT_EQ(captureStderr([&] { window.updateClientModel(); }), "");
    EXPECT_EQ(shownColumn(window), QStringList({"three"}));
    EXPECT_EQ(window.clientView->columnWidth(0), 300);
    EXPECT_FALSE(window.statusLabel->isWarning());
    EXPECT_FALSE(rowsLookGreyed(window));
  }
}

// Replies that keep coming but belong to no current request do not hold
// the window past the reply timeout: the refresh times out while they still
// come (they would outlast the call's bound of 30 s).
TEST_F(Refresh, RepliesToAnotherRequestDoNotHoldTheWindow) {
  edge.setScript([](const Request& r) {
    return testing_support::every(300, send(reply(r.tag + "0", "end")), 200);
  });
  const std::string err = captureStderr([&] { window.updateClientModel(); });
  EXPECT_NE(err.find("timed out"), std::string::npos) << err;
}

TEST_F(Refresh, LateAnswerToAnAbandonedRefreshIsPassedOver) {
  std::atomic<int> served{0};
  edge.setScript([&served](const Request& r) {
    if (served++ == 0) {
      // Arrives after the client gave up on this request.
      auto late = testing_support::answer(r.tag, {peer("late", "p2p", "10.0.0.1/24", 0)});
      late.insert(late.begin(), testing_support::pause(1300));
      return late;
    }
    return testing_support::answer(r.tag, {peer("own", "p2p", "10.0.0.2/24", 0)});
  });

  const std::string err = captureStderr([&] { window.updateClientModel(); });
  EXPECT_NE(err.find("refresh failed"), std::string::npos);
  EXPECT_EQ(window.clientView->header()->count(), 0);

  window.updateClientModel();
  EXPECT_EQ(shownColumn(window), QStringList{"own"});
}

TEST_F(Refresh, OneTableForTheWindowsLifeAndWidthsAndColumnOrderOutliveRefreshes) {
  edge.answerRows({peer("A", "p2p", "10.0.0.1/24", 0)});
  window.updateClientModel();
  std::vector<int> widths;
  for (int c = 0; c < 5; ++c) widths.push_back(window.clientView->columnWidth(c));
  QAbstractItemModel* table = tableModel(window);

  QHeaderView* header = window.clientView->header();
  header->moveSection(0, 4);  // the user drags "设备名称" to the fifth place
  window.clientView->setColumnWidth(2, 333);  // and widens the MAC column
  widths[2] = 333;

  for (int i = 0; i < 20; ++i) {
    edge.answerRows({peer(i % 2 ? "A" : "B", "p2p", "10.0.0.1/24", i)});
    window.updateClientModel();
    ASSERT_EQ(tableModel(window), table) << "refresh " << i;
    ASSERT_EQ(shownColumn(window), QStringList{i % 2 ? "A" : "B"});
  }
  EXPECT_EQ(header->visualIndex(0), 4);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(window.clientView->columnWidth(c), widths[c]) << c;
}

}  // namespace
}  // namespace ui_test
