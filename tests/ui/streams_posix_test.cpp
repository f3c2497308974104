// Started with standard descriptors closed, the monitor keeps them from its
// socket: its refresh messages never go to the edge, and help that cannot
// be printed is a failure.
#include "child_process.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using testing_support::reply;
using testing_support::send;

TEST(Streams, RefreshMessagesWithStandardErrorClosedNeverReachTheEdge) {
  testing_support::ScriptedEdge edge([](const Request& r) {
    return std::vector<Action>{send(reply(r.tag, "error", {{"error", "busy"}}))};
  });
  testing_support::Child monitor(
      "/bin/sh", {"-c", "exec \"$0\" -t \"$1\" 2>&-", TOLVEXA_MONITOR_PATH, std::to_string(edge.port())});
  // The first refresh (the peers, then the supernodes) fails 2 s after
  // start-up and says so; the second one's first request comes 2 s later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return edge.requests().size() >= 3; }, 10000));
  monitor.request_stop();
  monitor.finish(5000);
  for (const Request& r : edge.requests()) {
    EXPECT_TRUE(r.text == "r " + r.tag + " edges" || r.text == "r " + r.tag + " supernodes") << r.text;
  }
}

TEST(Streams, HelpThatCannotBePrintedIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    const auto o = testing_support::run(
        "/bin/sh", {"-c", std::string("exec \"$0\" ") + option + " >&-", TOLVEXA_MONITOR_PATH});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "tolvexa-monitor: cannot write to standard output: Bad file descriptor\n");
  }
}

}  // namespace
}  // namespace ui_test
