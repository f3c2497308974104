// A refresh that lost rows in the kernel fails like any other: the earlier
// table stays and no short list is shown (only Linux counts the drops). The
// window's client gets the smallest receive buffer and a debug sink that
// holds the first row of each answer until the edge has sent the rest, so
// the drops are certain.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "netcat.h"
#include "client_hooks.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using Drops = WindowTest;

TEST_F(Drops, ARefreshThatLostRowsKeepsTheEarlierTable) {
  edge.answerRows({peer("one", "p2p", "10.0.0.1/24", 0)});
  window.updateClientModel();

  // Answers whose rows have all been sent, and first rows held.
  auto sent = std::make_shared<std::atomic<int>>(0);
  auto held = std::make_shared<int>(0);
  netcat::JsonUDP& client = edge.client();
  netcat::limit_receive_buffer(client, 1);
  client.debug = true;
  client.debug_sink = [sent, held](const std::string& line) {
    if (line.find("\"desc\":\"peer-0\"") != std::string::npos) {
      const int answer = ++*held;
      // Bounded, for a broken edge.
      for (int i = 0; i < 10000 && *sent < answer; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  };
  edge.setScript([sent](const Request& r) {
    std::vector<Action> acts{testing_support::send(testing_support::reply(r.tag, "begin"))};
    for (int i = 0; i < 300; ++i) {
      acts.push_back(testing_support::send(testing_support::reply(
          r.tag, "row", peer("peer-" + std::to_string(i), "p2p", "10.0.0.2/24", 0))));
    }
    acts.push_back(testing_support::signal([sent] { ++*sent; }));
    acts.push_back(testing_support::pause(300));
    acts.push_back(testing_support::send(testing_support::reply(r.tag, "end")));
    return acts;
  });
  const std::string err = captureStderr([&] { window.updateClientModel(); });
  EXPECT_EQ(err.rfind("tolvexa-monitor: refresh failed: 3 attempts failed; in the last, the system "
                      "dropped ", 0),
            0u)
      << err;
  EXPECT_EQ(shownColumn(window), QStringList{"one"});
}

}  // namespace
}  // namespace ui_test
