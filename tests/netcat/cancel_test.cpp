// A call ends with Cancelled soon after another thread sets the client's
// cancel flag, whatever the edge is doing.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "netcat.h"
#include "netcat/row.h"
#include "scripted_edge.h"

using namespace testing_support;
using netcat::JsonUDP;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

const json kRow = {{"desc", "peer"}, {"macaddr", "02:00:00:00:00:01"}};

}  // namespace

// Another thread sets the flag once the call is under way (the edge has the
// request, or rows have come): the call ends with Cancelled, not with what
// the edge's doing would end it with (a timeout, the call's bound), and
// soon: its waits are cut into slices of about 100 ms.
TEST(Cancel, EndsTheCallWhateverTheEdgeDoes) {
  struct Case {
    const char* edge;
    ScriptedEdge::Script script;
    int rows_before;  // rows handed on before the flag is set
  };
  const std::vector<Case> cases = {
      // Otherwise a timeout after 1 s.
      {"silent", [](const Request&) { return std::vector<Action>{}; }, 0},
      // Each row restarts the reply timeout: the call would never time out.
      {"trickling rows 0.4 s apart",
       [](const Request& r) {
         std::vector<Action> acts{send(reply(r.tag, "begin"))};
         for (const Action& a : every(400, send(reply(r.tag, "row", kRow)), 50)) acts.push_back(a);
         return acts;
       },
       2},
      // Otherwise the call's bound of 30 s.
      {"rows without end",
       [](const Request& r) {
         return std::vector<Action>{send(reply(r.tag, "begin")),
                                    send_forever(reply(r.tag, "row", kRow))};
       },
       100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    ScriptedEdge edge(c.script);
    JsonUDP client(edge.port());
    std::atomic<bool> flag{false};
    std::atomic<int> rows{0};
    client.cancel = &flag;
    Clock::time_point set_at;
    std::thread canceller([&] {
      const auto limit = Clock::now() + std::chrono::seconds(10);
      while ((edge.requests().empty() || rows < c.rows_before) && Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      set_at = Clock::now();
      flag = true;
    });
    try {
      client.read("edges", [&](const simdjson::dom::object&) { ++rows; }, [] {});
      ADD_FAILURE() << "the call was not cancelled";
    } catch (const netcat::Cancelled&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "failed otherwise: " << e.what();
    }
    const Clock::time_point ended = Clock::now();
    canceller.join();
    // The margin is for a loaded machine.
    EXPECT_LT(std::chrono::duration<double>(ended - set_at).count(), 0.8);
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
