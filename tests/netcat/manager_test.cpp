// The shared client of the desktop program and the two list queries, which
// always talk to port 5644.
#include <gtest/gtest.h>

#include "netcat.h"
#include "scripted_edge.h"

using namespace testing_support;
using nlohmann::json;

TEST(ManagerRPC, ListQueriesReadThroughTheOneSharedClient) {
  ScriptedEdge edge([](const Request& r) { return answer(r.tag, {json{{"cmd", r.cmdline}}}); },
                    5644);
  netcat::JsonUDP& shared = netcat::ManagerRPC();
  EXPECT_EQ(&shared, &netcat::ManagerRPC());
  EXPECT_EQ(shared.port, 5644);
  EXPECT_EQ(netcat::get_edges().rows.at(0).at("cmd"), "edges");
  EXPECT_EQ(netcat::get_supernodes().rows.at(0).at("cmd"), "supernodes");
  auto reqs = edge.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].text, "r 0 edges");  // the tag runs on across queries
  EXPECT_EQ(reqs[1].text, "r 1 supernodes");
}
