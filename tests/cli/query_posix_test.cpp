// End-to-end cases that need POSIX signals or devices.
#include <gtest/gtest.h>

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

}  // namespace
