// End-to-end cases that need POSIX signals or devices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "query_support.h"

namespace {

using nlohmann::json;
using testing_support::Action;
using testing_support::reply;
using testing_support::Request;
using testing_support::ScriptedEdge;
using testing_support::send;

// Ctrl-C during a subscription: status 1, the events printed so far stay.
TEST(QueryPosix, InterruptKeepsPrintedEvents) {
  ScriptedEdge edge([](const Request& r) {
    return std::vector<Action>{send(reply(r.tag, "subscribe")),
                               send(reply(r.tag, "event", {{"n", 1}}))};
  });
  testing_support::Child child(cli_test::kQuery, {"-t", std::to_string(edge.port()), "--sub", "peer"});
  const std::string event = "{\n    \"n\": 1\n}\n";
  ASSERT_TRUE(child.wait_for_stdout(event, 10000));
  child.interrupt();
  const auto o = child.finish(10000);
  EXPECT_FALSE(o.timed_out);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, event);
  EXPECT_EQ(o.err, "interrupted\n");
}

// A failed write of the output is a failure with the system's reason, not
// a success.
TEST(QueryPosix, FullOutputDeviceIsAFailure) {
  ScriptedEdge edge([](const Request& r) { return testing_support::answer(r.tag, {}); });
  for (const char* args : {"-t \"$1\" stats", "--version"}) {
    SCOPED_TRACE(args);
    const auto o = testing_support::run(
        "/bin/sh", {"-c", std::string("exec \"$0\" ") + args + " >/dev/full", cli_test::kQuery,
                    std::to_string(edge.port())});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "cannot write to standard output: No space left on device\n");
  }
}

// Stopped mid-answer (Ctrl-Z, SIGSTOP, a machine too busy to run it) for
// longer than the 1 s wait, the tool still takes the rows that arrived
// meanwhile: the edge was not late, the tool was.
TEST(QueryPosix, RowsThatArriveWhileTheToolIsStoppedAreNotLost) {
  constexpr int kFirst = 5, kRest = 500;
  ScriptedEdge edge([](const Request& r) {
    std::vector<Action> acts{send(reply(r.tag, "begin"))};
    for (int i = 0; i < kFirst + kRest; ++i) {
      if (i == kFirst) acts.push_back(testing_support::pause(800));
      acts.push_back(send(reply(r.tag, "row", {{"n", i}})));
    }
    acts.push_back(send(reply(r.tag, "end")));
    return acts;
  });
  testing_support::Child tool(cli_test::kQuery, {"-t", std::to_string(edge.port()), "--raw", "edges"});
  const auto start = std::chrono::steady_clock::now();
  while (edge.requests().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Stopped between the first rows and the rest, until well past the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  tool.suspend();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  tool.resume();
  const auto o = tool.finish(15000);
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_NE(o.out.find("\"n\": " + std::to_string(kFirst + kRest - 1) + "\n"), std::string::npos);
}

// --textfile replaces a regular file only: a FIFO (or a device, a link)
// is refused and left as it is, after the metrics of a healthy edge.
TEST(QueryPosix, TextfileRefusesAFifo) {
  ScriptedEdge edge([](const Request& r) { return testing_support::answer(r.tag, {}); });
  const std::string fifo = testing_support::temp_path(".prom");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const auto o = cli_test::query(edge, {"--textfile", fifo});
  struct stat st {};
  EXPECT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ::unlink(fifo.c_str());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "cannot write '" + fifo + "': it is a FIFO, not a regular file; it was left as it is\n");
}

// Started with standard descriptors closed, the tool keeps them from its
// socket: its output fails instead of going to the edge as a datagram.
TEST(QueryPosix, ClosedStandardStreamsNeverReachTheEdge) {
  enum Edge { answers, fails, silent };
  const std::string bad_fd = "cannot write to standard output: Bad file descriptor\n";
  const struct {
    const char* args;
    Edge edge;
    std::string err;  // stderr ("" where it is closed too)
  } cases[] = {
      {"edges >&-", answers, bad_fd},
      {"--raw edges >&-", answers, bad_fd},
      {"-d --raw edges >&-", answers, bad_fd},
      {"--prometheus >&-", answers, bad_fd},
      {"--help >&-", answers, bad_fd},
      {"edges <&- >&- 2>&-", answers, ""},
      {"edges 2>&-", fails, ""},
      // The timeout's message, meant for standard output, is not lost.
      {"edges >&-", silent, "timed out waiting for a reply from the edge on 127.0.0.1:PORT\n" + bad_fd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " " + std::to_string(c.edge));
    const Edge kind = c.edge;
    ScriptedEdge edge([kind](const Request& r) {
      if (kind == silent) return std::vector<Action>{};
      if (kind == fails) return std::vector<Action>{send(reply(r.tag, "error", {{"error", "busy"}}))};
      return testing_support::answer(r.tag, {json{{"mode", "p2p"}, {"last_seen", 1}}});
    });
    const std::string port = std::to_string(edge.port());
    const auto o = testing_support::run(
        "/bin/sh", {"-c", std::string("exec \"$0\" -t \"$1\" ") + c.args, cli_test::kQuery, port});
    EXPECT_EQ(o.status, 1);
    std::string err = c.err;
    if (auto at = err.find("PORT"); at != std::string::npos) err.replace(at, 4, port);
    EXPECT_EQ(o.err, err);
    // Whatever the tool wrote to a socket on a standard descriptor would
    // reach the edge by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const Request& r : edge.requests()) EXPECT_EQ(r.type, "r") << r.text;
  }
}

}  // namespace
