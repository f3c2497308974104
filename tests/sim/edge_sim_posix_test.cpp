// tolvexa-edge-sim started with standard output closed: scripts wait for
// its lines there, so output that cannot be written ends it with status 1.
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"

namespace sim_test {
namespace {

TEST(EdgeSimPosix, ClosedStandardOutputIsAFailure) {
  for (const char* args : {"--version", "--help", "--port 0"}) {
    SCOPED_TRACE(args);
    const auto o = testing_support::run(
        "/bin/sh", {"-c", std::string("exec \"$0\" ") + args + " >&-", TOLVEXA_EDGE_SIM_PATH}, 5000);
    EXPECT_FALSE(o.timed_out);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "tolvexa-edge-sim: cannot write to standard output: Bad file descriptor\n");
  }
}

}  // namespace
}  // namespace sim_test
