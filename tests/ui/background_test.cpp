// The refresh off the UI thread: the window takes input while the edge is
// slow, a tick while a fetch is out sends nothing, a direct refresh finishes
// the timer's first, and closing the window mid-fetch ends it at once.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

#include "ui_fixture.h"

namespace ui_test {
namespace {

using testing_support::answer;

// Holds the edge's answers until the test lets them go, one per release()
// or all after openForGood(); never longer than 5 s.
class Gate {
 public:
  void pass() {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(5), [this] { return open_ || passes_ > 0; });
    if (passes_ > 0) --passes_;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mu_);
    ++passes_;
    cv_.notify_all();
  }
  void openForGood() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int passes_ = 0;
  bool open_ = false;
};

// Each request answered, once the gate lets it, with one peer named after
// its tag.
void answerByTagThrough(Edge& edge, Gate& gate) {
  edge.setScript([&gate](const Request& r) {
    gate.pass();
    return answer(r.tag, {peer("tag" + r.tag, "p2p", "10.0.0.1/24", 0)});
  });
}

std::vector<std::string> tags(const Edge& edge) {
  std::vector<std::string> out;
  for (const Request& r : edge.requests()) out.push_back(r.tag);
  return out;
}

TEST(Background, WindowTakesKeysWhileTheEdgeHoldsItsAnswerAndSkipsTicksMeanwhile) {
  Edge edge;
  Gate gate;
  answerByTagThrough(edge, gate);
  ui_statview::Window w(edge.client());
  w.show();
  w.updateTimer->start(20);
  ASSERT_TRUE(QTest::qWaitFor([&] { return edge.requestCount() == 1; }, 5000));

  // A key arrives through the event loop while the answer is held, and
  // ticks come meanwhile. Were the fetch on the UI thread, the key and the
  // ticks would wait until the client gave up, and that refresh would have
  // failed before them.
  int ticks = 0;
  QObject::connect(w.updateTimer, &QTimer::timeout, &w, [&ticks] { ++ticks; });
  QCoreApplication::postEvent(w.filterPatternLineEdit,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.filterPatternLineEdit->text() == "p" && ticks >= 3; },
                              5000));
  EXPECT_EQ(w.statusLabel->failureMessage(), "");
  EXPECT_EQ(tableModel(w), nullptr);
  gate.release();

  const std::string err = captureStderr([&] {
    EXPECT_TRUE(QTest::qWaitFor([&] { return tableModel(w) != nullptr; }, 5000));
    w.updateTimer->stop();
  });
  EXPECT_EQ(err, "");
  EXPECT_EQ(shownColumn(w), QStringList{"tag0"});

  // The skipped ticks sent nothing: at most the tick after the answer did.
  gate.openForGood();
  QTest::qWait(300);
  const std::vector<std::string> sent = tags(edge);
  EXPECT_LE(sent.size(), 2u);
  // Each round asks for the supernodes after the peers, with the tag between.
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], std::to_string(2 * i));
}

// A fetch that outlives two refresh intervals leaves rows older than they
// look: from the second tick on they are greyed and the line says how long
// the fetch has waited, until its answer comes.
TEST(Background, AFetchOutForTwoIntervalsGreysTheRowsUntilItsAnswer) {
  Edge edge;
  edge.answerRows({peer("alpha", "p2p", "10.0.0.1/24", 0)});
  ui_statview::Window w(edge.client());
  w.updateTimer->stop();
  w.updateClientModel();
  ASSERT_EQ(shownColumn(w), QStringList{"alpha"});
  Gate gate;
  answerByTagThrough(edge, gate);

  // The table's look after each tick: the first sends the request, which
  // the edge holds.
  std::vector<bool> greyed;
  QString line;
  QObject::connect(w.updateTimer, &QTimer::timeout, &w, [&] {
    greyed.push_back(rowsLookGreyed(w));
    if (greyed.size() == 3) line = w.statusLabel->fullText();
  });
  w.updateTimer->start(50);
  ASSERT_TRUE(QTest::qWaitFor([&] { return greyed.size() >= 3; }, 5000));
  EXPECT_EQ(greyed[0], false);
  EXPECT_EQ(greyed[1], false) << "one interval is no delay";
  EXPECT_EQ(greyed[2], true);
  EXPECT_TRUE(QRegularExpression("^共 1 个客户端，截至 \\d\\d:\\d\\d，0 个在线；正在等待应答（已 \\d+ 秒）$")
                  .match(line)
                  .hasMatch())
      << line.toStdString();
  EXPECT_TRUE(w.statusLabel->isWarning());

  gate.openForGood();
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownColumn(w).value(0).startsWith("tag"); }, 5000));
  w.updateTimer->stop();
  EXPECT_FALSE(rowsLookGreyed(w));
  EXPECT_FALSE(w.statusLabel->fullText().contains("正在等待")) << w.statusLabel->fullText().toStdString();
  EXPECT_FALSE(w.statusLabel->isWarning());
}

TEST(Background, DirectRefreshFinishesTheTimersFetchFirstAndReturnsWithItsOwnAnswer) {
  Edge edge;
  Gate gate;
  answerByTagThrough(edge, gate);
  ui_statview::Window w(edge.client());
  w.updateTimer->start(20);
  ASSERT_TRUE(QTest::qWaitFor([&] { return edge.requestCount() == 1; }, 5000));
  w.updateTimer->stop();

  // The UI thread waits in the direct call; the answer is let go meanwhile.
  std::thread releaser([&gate] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gate.openForGood();
  });
  // What the table shows after each change the refreshes make.
  QStringList shown;
  const auto record = [&] { shown << shownColumn(w).join(','); };
  QObject::connect(w.clientModel, &QAbstractItemModel::modelReset, record);
  QObject::connect(w.clientModel, &QAbstractItemModel::dataChanged, record);
  w.updateClientModel();
  releaser.join();

  shown.removeDuplicates();
  EXPECT_EQ(shown, QStringList({"tag0", "tag2"})) << "the timer's answer, then the direct call's";
  EXPECT_EQ(shownColumn(w), QStringList{"tag2"});
  EXPECT_EQ(tags(edge), std::vector<std::string>({"0", "2"}));
}

// Closing the window ends the program at once, whatever the edge is doing
// with the fetch that is out: that fetch is cancelled, not waited for, and
// what it leaves behind touches nothing of the window's.
TEST(Background, ClosingTheWindowDuringAFetchEndsItWithinASecond) {
  using testing_support::every;
  using testing_support::pause;
  using testing_support::reply;
  using testing_support::send;
  using testing_support::send_forever;
  const json row = peer("p", "p2p", "10.0.0.1/24", 0);
  const struct {
    const char* name;
    testing_support::ScriptedEdge::Script script;
  } cases[] = {
      {"silent edge", [](const Request&) { return std::vector<Action>{}; }},
      {"rows trickling 0.4 s apart",
       [row](const Request& r) {
         std::vector<Action> actions = every(400, send(reply(r.tag, "row", row)), 50);
         actions.insert(actions.begin(), send(reply(r.tag, "begin")));
         actions.push_back(send(reply(r.tag, "end")));
         return actions;
       }},
      {"endless answer",
       [row](const Request& r) {
         return std::vector<Action>{send(reply(r.tag, "begin")),
                                    send_forever(reply(r.tag, "row", row))};
       }},
      {"answer arriving during the close",
       [row](const Request& r) {
         std::vector<Action> actions = answer(r.tag, {row});
         actions.insert(actions.begin(), pause(300));
         return actions;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Edge edge;
    edge.setScript(c.script);
    auto w = std::make_unique<ui_statview::Window>(edge.client());
    w->show();
    w->updateTimer->start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edge.requestCount() == 1; }, 5000));
    QTest::qWait(250);  // the edge well into its answer

    QElapsedTimer closing;
    closing.start();
    w->close();
    w.reset();
    // The cancelled fetch ends in a fraction of this; the bound leaves room
    // for a loaded machine.
    EXPECT_LT(closing.elapsed(), 1000);
    QTest::qWait(50);  // signals of the ended fetch find nothing to call
    EXPECT_EQ(edge.client().cancel, nullptr) << "the client is left as it was";
  }
}

}  // namespace
}  // namespace ui_test
