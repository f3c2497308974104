// Datagrams the system drops for want of receive buffer fail the call
// instead of leaving a short list (Linux counts them). A receive buffer with
// room for a few datagrams and a consumer that stalls at its first row make
// the drops certain.
#include <chrono>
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

// "begin", n rows back to back, then "end" after end_after_ms.
std::vector<Action> burst(const std::string& tag, int n, int end_after_ms) {
  std::vector<Action> acts{send(reply(tag, "begin"))};
  for (int i = 0; i < n; ++i) acts.push_back(send(reply(tag, "row", {{"n", i}})));
  if (end_after_ms > 0) acts.push_back(pause(end_after_ms));
  acts.push_back(send(reply(tag, "end")));
  return acts;
}

// A client with the smallest receive buffer the system grants, whose debug
// sink sleeps at the first row of each answer while the edge sends the rest.
void starve(JsonUDP& client) {
  netcat::limit_receive_buffer(client, 1);
  client.debug = true;
  client.debug_sink = [](const std::string& line) {
    if (line.find("\"n\":0") != std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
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
  ScriptedEdge edge([](const Request& r) { return burst(r.tag, 300, 300); });
  JsonUDP client(edge.port());
  starve(client);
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
  ScriptedEdge edge([](const Request& r) {
    if (r.tag == "0") return burst(r.tag, 300, 300);
    // Slowly enough for the smallest buffer.
    std::vector<Action> acts;
    for (Action a : answer(r.tag, {{{"n", 7}}, {{"n", 8}}})) {
      acts.push_back(pause(20));
      acts.push_back(std::move(a));
    }
    return acts;
  });
  JsonUDP client(edge.port());
  starve(client);
  std::vector<json> rows;
  int restarts = 0;
  client.read(
      "edges", [&](const simdjson::dom::object& row) { rows.push_back(netcat::to_row(row)); },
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
  ScriptedEdge edge([](const Request& r) { return burst(r.tag, 300, 0); });
  JsonUDP client(edge.port());
  starve(client);
  const std::string message = dropped_failure([&] { client.write("verbose 1"); });
  EXPECT_EQ(message.find("the system dropped"), 0u) << message;
  EXPECT_EQ(edge.requests().size(), 1u);
}

TEST(Drops, EventsLostWhileTheSubscriberWasBusy) {
  ScriptedEdge edge([](const Request& r) {
    std::vector<Action> acts{send(reply(r.tag, "subscribe")), pause(100)};
    for (int i = 0; i < 300; ++i) acts.push_back(send(reply(r.tag, "event", {{"n", i}})));
    return acts;
  });
  JsonUDP client(edge.port());
  netcat::limit_receive_buffer(client, 1);
  ASSERT_TRUE(client.sub("peer").subscribed);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(dropped_failure([&] { client.readevent(); }).find("the system dropped"), 0u);
}

// A burst waits in the system's buffer while the consumer keeps up, and is
// taken into the process once that buffer is half full: a consumer slower
// than the edge gets every row in one request, though the burst is four
// times what the buffer holds (1 MiB asked; the rows take about 1 KiB each
// there). The edge sends 25 rows a millisecond, so the half of the
// buffer left when the drain is due lasts some 40 ms: a consumer the
// scheduler holds back for a while (a busy shared machine, the sanitizers)
// still finds room.
TEST(Drops, ASlowConsumerBehindASmallBufferLosesNothing) {
  const int n = 8000;
  ScriptedEdge edge([n](const Request& r) {
    std::vector<Action> acts{send(reply(r.tag, "begin"))};
    for (int i = 0; i < n; ++i) {
      if (i % 25 == 0) acts.push_back(pause(1));
      acts.push_back(send(reply(r.tag, "row", {{"n", i}})));
    }
    acts.push_back(send(reply(r.tag, "end")));
    return acts;
  });
  JsonUDP client(edge.port());
  netcat::limit_receive_buffer(client, 1024 * 1024);
  int rows = 0;
  client._call('r', "edges", [&](const simdjson::dom::object&) {
    // Some 100 microseconds a row: two and a half times the edge's 40.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
    while (std::chrono::steady_clock::now() < until) {
    }
    ++rows;
  });
  EXPECT_EQ(rows, n);
}
