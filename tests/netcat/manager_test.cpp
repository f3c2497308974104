// The shared client of the desktop program and the two list queries, which
// always talk to port 5644.
#include <memory>

#include <gtest/gtest.h>

#include "netcat.h"
#include "scripted_edge.h"

using namespace testing_support;
using nlohmann::json;

TEST(ManagerRPC, ListQueriesReadThroughTheOneSharedClient) {
  // The point here is the shared client's fixed port, so the stand-in edge
  // must take 5644 itself; where a real edge holds it, there is nothing to
  // check without talking to that edge.
  std::unique_ptr<ScriptedEdge> edge;
  try {
    edge = std::make_unique<ScriptedEdge>(
        [](const Request& r) { return answer(r.tag, {json{{"cmd", r.cmdline}}}); }, 5644);
  } catch (const netcat::SocketError& e) {
    GTEST_SKIP() << "127.0.0.1:5644 is taken (an edge runs here?): " << e.what();
  }
  netcat::JsonUDP& shared = netcat::ManagerRPC();
  EXPECT_EQ(&shared, &netcat::ManagerRPC());
  EXPECT_EQ(shared.port, 5644);
  EXPECT_EQ(netcat::get_edges().rows.at(0).at("cmd"), "edges");
  EXPECT_EQ(netcat::get_supernodes().rows.at(0).at("cmd"), "supernodes");
  auto reqs = edge->requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].text, "r 0 edges");  // the tag runs on across queries
  EXPECT_EQ(reqs[1].text, "r 1 supernodes");
}
