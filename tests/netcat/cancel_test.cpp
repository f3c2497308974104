// A call ends with Cancelled soon after another thread sets the client's
// cancel flag, whatever the edge is doing.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "netcat.h"
#include "scripted_edge.h"

using namespace testing_support;
using netcat::JsonUDP;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// How long after the flag was set the call ended; fails the test unless it
// ended with Cancelled.
double seconds_to_cancel(JsonUDP& client, std::chrono::milliseconds set_after) {
  std::atomic<bool> flag{false};
  client.cancel = &flag;
  Clock::time_point set_at;
  std::thread canceller([&] {
    std::this_thread::sleep_for(set_after);
    set_at = Clock::now();
    flag = true;
  });
  Clock::time_point ended;
  try {
    client.read("edges");
    ADD_FAILURE() << "the call was not cancelled";
  } catch (const netcat::Cancelled&) {
  } catch (const std::exception& e) {
    ADD_FAILURE() << "failed otherwise: " << e.what();
  }
  ended = Clock::now();
  canceller.join();
  client.cancel = nullptr;
  return std::chrono::duration<double>(ended - set_at).count();
}

const json kRow = {{"desc", "peer"}, {"macaddr", "02:00:00:00:00:01"}};

}  // namespace

TEST(Cancel, EndsTheCallWhateverTheEdgeDoes) {
  struct Case {
    const char* edge;
    ScriptedEdge::Script script;
    std::chrono::milliseconds set_after;
  };
  const std::vector<Case> cases = {
      // Set before the 1 s reply timeout, so a timeout cannot pass for it.
      {"silent", [](const Request&) { return std::vector<Action>{}; },
       std::chrono::milliseconds(300)},
      // Each row restarts the reply timeout: the call would never time out.
      {"trickling rows 0.4 s apart",
       [](const Request& r) {
         std::vector<Action> acts{send(reply(r.tag, "begin"))};
         for (const Action& a : every(400, send(reply(r.tag, "row", kRow)), 50)) acts.push_back(a);
         return acts;
       },
       std::chrono::milliseconds(1000)},
      {"rows without end",
       [](const Request& r) {
         return std::vector<Action>{send(reply(r.tag, "begin")),
                                    send_forever(reply(r.tag, "row", kRow))};
       },
       std::chrono::milliseconds(300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    ScriptedEdge edge(c.script);
    JsonUDP client(edge.port());
    EXPECT_LT(seconds_to_cancel(client, c.set_after), 0.6);
  }
}

// While the flag stays set every call fails at once, sending nothing; once
// cleared, the client works again.
TEST(Cancel, FlagLeftSetFailsLaterCallsUntilCleared) {
  ScriptedEdge edge([](const Request& r) { return answer(r.tag, {kRow}); });
  JsonUDP client(edge.port());
  std::atomic<bool> flag{true};
  client.cancel = &flag;
  EXPECT_THROW(client.read("edges"), netcat::Cancelled);
  EXPECT_THROW(client.write("verbose 1"), netcat::Cancelled);
  EXPECT_TRUE(edge.requests().empty());
  flag = false;
  EXPECT_EQ(client.read("edges").rows, netcat::Rows{kRow});
}
