// Datagrams the system drops for want of receive buffer fail the call
// instead of leaving a short list (Linux counts them). A receive buffer with
// room for a few datagrams and a consumer held at its first row until the
// edge has sent the rest make the drops certain.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "netcat/row.h"
#include "netcat.h"
#include "client_hooks.h"
#include "scripted_edge.h"

using namespace testing_support;
using netcat::JsonUDP;
using nlohmann::json;

namespace {

// Waits until ready() holds; false after 10 s, which only a broken edge
// or client takes.
bool wait_until_ready(const std::function<bool()>& ready) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

// The edge's bursts, counted as their rows have all gone out.
struct Bursts {
  std::atomic<int> sent{0};

  // "begin", n rows back to back, then "end" after end_after_ms.
  std::vector<Action> burst(const std::string& tag, int n, int end_after_ms) {
    std::vector<Action> acts{send(reply(tag, "begin"))};
    for (int i = 0; i < n; ++i) acts.push_back(send(reply(tag, "row", {{"n", i}})));
    acts.push_back(signal([this] { ++sent; }));
    if (end_after_ms > 0) acts.push_back(pause(end_after_ms));
    acts.push_back(send(reply(tag, "end")));
    return acts;
  }
};

// A client with the smallest receive buffer the system grants, whose debug
// sink holds the first row of each answer until the edge has sent all the
// rows of a burst more: they overflow the buffer meanwhile.
void starve(JsonUDP& client, Bursts& bursts) {
  netcat::limit_receive_buffer(client, 1);
  client.debug = true;
  auto held = std::make_shared<int>(0);
  client.debug_sink = [&bursts, held](const std::string& line) {
    if (line.find("\"n\":0") != std::string::npos) {
      const int burst = ++*held;
      EXPECT_TRUE(wait_until_ready([&] { return bursts.sent >= burst; }));
    }
  };
}

std::string dropped_failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const netcat::DatagramsDropped& e) {
    return e.what();
  } catch (const netcat::Failure& e) {
    return std::string("another failure: ") + e.what();
  }
  return "no failure";
}

}  // namespace

TEST(Drops, AReadIsAskedAgainThenFailsNamingTheBufferAndTheLimit) {
  Bursts bursts;
  ScriptedEdge edge([&bursts](const Request& r) { return bursts.burst(r.tag, 300, 300); });
  JsonUDP client(edge.port());
  starve(client, bursts);
  const std::string message = dropped_failure([&] { client.read("edges"); });
  EXPECT_NE(message.find("3 attempts failed"), std::string::npos) << message;
  EXPECT_NE(message.find("dropped"), std::string::npos) << message;
  EXPECT_NE(message.find("rows may be missing"), std::string::npos) << message;
  const std::string granted = std::to_string(netcat::receive_buffer_bytes(client)) + " bytes";
  EXPECT_NE(message.find(granted), std::string::npos) << message;
  EXPECT_NE(message.find("net.core.rmem_max"), std::string::npos) << message;
  ASSERT_EQ(edge.requests().size(), 3u);
  EXPECT_EQ(edge.requests()[2].text, "r 2 edges");
}

// A read that hands its rows on as they arrive starts its caller again
// before it asks again, so that no row of the failed attempt is kept.
TEST(Drops, ARowByRowReadStartsItsCallerAgainBeforeAskingAgain) {
  Bursts bursts;
  std::atomic<int> handed{0};
  ScriptedEdge edge([&](const Request& r) {
    if (r.tag == "0") return bursts.burst(r.tag, 300, 300);
    // Each row once the one before it has been handed on, which the
    // smallest buffer holds.
    const int before = handed;
    return std::vector<Action>{send(reply(r.tag, "begin")),
                               send(reply(r.tag, "row", {{"n", 7}})),
                               wait_until([&handed, before] { return handed >= before + 1; }),
                               send(reply(r.tag, "row", {{"n", 8}})),
                               wait_until([&handed, before] { return handed >= before + 2; }),
                               send(reply(r.tag, "end"))};
  });
  JsonUDP client(edge.port());
  starve(client, bursts);
  std::vector<json> rows;
  int restarts = 0;
  client.read(
      "edges",
      [&](const simdjson::dom::object& row) {
        rows.push_back(netcat::to_row(row));
        ++handed;
      },
      [&] {
        ++restarts;
        rows.clear();
      });
  // The first answer's drops may also spoil the second request (its rest
  // still arrives meanwhile): one restart before each request after the
  // first.
  ASSERT_GE(edge.requests().size(), 2u);
  EXPECT_EQ(restarts, static_cast<int>(edge.requests().size()) - 1);
  EXPECT_EQ(rows, (std::vector<json>{{{"n", 7}}, {{"n", 8}}}));
}

// A write or a subscription is sent once only. An answer whose "end" was
// dropped too fails for the drops, not as a timeout.
TEST(Drops, WritesAreNotRepeatedAndALostEndIsNoTimeout) {
  Bursts bursts;
  ScriptedEdge edge([&bursts](const Request& r) { return bursts.burst(r.tag, 300, 0); });
  JsonUDP client(edge.port());
  starve(client, bursts);
  const std::string message = dropped_failure([&] { client.write("verbose 1"); });
  EXPECT_EQ(message.find("the system dropped"), 0u) << message;
  EXPECT_EQ(edge.requests().size(), 1u);
}

// The events come once the subscription call has returned, and are read
// only once they have all been sent.
TEST(Drops, EventsLostWhileTheSubscriberWasBusy) {
  std::atomic<bool> subscribed{false};
  std::atomic<bool> sent{false};
  ScriptedEdge edge([&](const Request& r) {
    std::vector<Action> acts{send(reply(r.tag, "subscribe")),
                             wait_until([&subscribed] { return subscribed.load(); })};
    for (int i = 0; i < 300; ++i) acts.push_back(send(reply(r.tag, "event", {{"n", i}})));
    acts.push_back(signal([&sent] { sent = true; }));
    return acts;
  });
  JsonUDP client(edge.port());
  netcat::limit_receive_buffer(client, 1);
  ASSERT_TRUE(client.sub("peer").subscribed);
  subscribed = true;
  ASSERT_TRUE(wait_until_ready([&sent] { return sent.load(); }));
  EXPECT_EQ(dropped_failure([&] { client.readevent(); }).find("the system dropped"), 0u);
}

// What waits in the system's buffer is taken into the process every few
// rows handed on, so a consumer slower than the edge gets every row of a
// burst eight times what the buffer holds (1 MiB asked; the rows take about
// 1 KiB each there). The edge keeps at most 40 rows beyond two and a half
// times what the consumer has handled on, so a drain every 16 rows leaves
// the buffer nearly empty, however the scheduler delays either side; a
// client that took datagrams only as the consumer asks would fall behind
// by more than the buffer holds.
TEST(Drops, ASlowConsumerBehindASmallBufferLosesNothing) {
  const int n = 8000;
  std::atomic<int> rows{0};
  ScriptedEdge edge([n, &rows](const Request& r) {
    std::vector<Action> acts{send(reply(r.tag, "begin"))};
    for (int i = 0; i < n; ++i) {
      acts.push_back(send(reply(r.tag, "row", {{"n", i}})));
      acts.back().until = [i, &rows] { return rows * 5 / 2 + 40 >= i; };
    }
    acts.push_back(send(reply(r.tag, "end")));
    return acts;
  });
  JsonUDP client(edge.port());
  netcat::limit_receive_buffer(client, 1024 * 1024);
  client._call('r', "edges", [&](const simdjson::dom::object&) {
    // Some 100 microseconds a row, for the edge to run ahead.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
    while (std::chrono::steady_clock::now() < until) {
    }
    ++rows;
  });
  EXPECT_EQ(rows, n);
}
