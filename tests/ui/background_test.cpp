// The refresh off the UI thread: the window takes input while the edge is
// slow, a tick while a fetch is out sends nothing, a direct refresh finishes
// the timer's first, and closing the window mid-fetch neither hangs nor
// crashes.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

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

  // A key arrives through the event loop while the answer is held. Were the
  // fetch on the UI thread, the key would wait until the client gave up
  // (1 s) and that refresh would fail.
  QCoreApplication::postEvent(w.filterPatternLineEdit,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.filterPatternLineEdit->text() == "p"; }, 700));
  QTest::qWait(200);  // some ten ticks while the fetch is out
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
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], std::to_string(i));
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
  int installed = 0;
  QObject::connect(w.clientModel, &QAbstractItemModel::modelReset, [&] { ++installed; });
  w.updateClientModel();
  releaser.join();

  EXPECT_EQ(installed, 2) << "the timer's answer, then the direct call's";
  EXPECT_EQ(shownColumn(w), QStringList{"tag1"});
  EXPECT_EQ(tags(edge), std::vector<std::string>({"0", "1"}));
}

// Closing the window ends the program; a fetch still out must not keep it
// waiting past the client's receive timeout (1 s), nor touch what is gone.
TEST(Background, ClosingTheWindowWhileAFetchIsOutEndsWithinTheReceiveTimeout) {
  const struct {
    const char* name;
    int answerAfterMs;  // < 0: never
  } cases[] = {{"silent edge", -1}, {"answer arriving during the close", 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Edge edge;
    const int delay = c.answerAfterMs;
    edge.setScript([delay](const Request& r) {
      if (delay < 0) return std::vector<Action>{};
      auto actions = answer(r.tag, {peer("late", "p2p", "10.0.0.1/24", 0)});
      actions.insert(actions.begin(), testing_support::pause(delay));
      return actions;
    });
    auto w = std::make_unique<ui_statview::Window>(edge.client());
    w->show();
    w->updateTimer->start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edge.requestCount() == 1; }, 5000));

    QElapsedTimer closing;
    closing.start();
    w->close();
    w.reset();
    // A hang check with room for a loaded machine, not a speed goal.
    EXPECT_LT(closing.elapsed(), 2500);
    QTest::qWait(50);  // signals of the finished fetch find nothing to call
  }
}

}  // namespace
}  // namespace ui_test
