// How long the client waits: the reply timeout counts from the last
// datagram that belongs to the request, so nothing else can hold a call,
// while an answer that keeps coming is cut only by the bound of the whole
// call; what has arrived is never lost to a client that was late to read.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "netcat.h"
#include "scripted_edge.h"
#include "udp_socket.h"

using namespace testing_support;
using netcat::JsonUDP;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A datagram every 300 ms, three within each reply timeout, for 3.6 s.
std::vector<Action> chatter(Action a) { return every(300, std::move(a), 12); }

std::string other_tag(const Request& r) { return std::to_string((std::stoi(r.tag) + 500) % 1000); }

}  // namespace

TEST(ReplyTimeout, NothingButTheRequestsOwnDatagramsExtendsIt) {
  struct Case {
    const char* name;
    ScriptedEdge::Script script;
  };
  const std::vector<Case> cases = {
      {"another sender forging the request's replies",
       [](const Request& r) { return chatter(foreign(send(reply(r.tag, "replacing")))); }},
      {"the edge's replies to another request",
       [](const Request& r) { return chatter(send(reply(other_tag(r), "row", {{"n", 1}}))); }},
      {"\"replacing\" over and over",
       [](const Request& r) { return chatter(send(reply(r.tag, "replacing"))); }},
      {"after \"begin\", junk under another tag",
       [](const Request& r) {
         std::vector<Action> acts{send(reply(r.tag, "begin"))};
         for (Action a : chatter(send(json{{"_tag", other_tag(r)}}.dump()))) acts.push_back(a);
         return acts;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEdge edge(c.script);
    JsonUDP client(edge.port());
    const auto start = Clock::now();
    EXPECT_THROW(client.read("edges"), netcat::Timeout);
    EXPECT_GE(seconds_since(start), 0.9);
    EXPECT_LT(seconds_since(start), 1.8);
  }
}

TEST(ReplyTimeout, AnAnswerThatKeepsComingIsNotCut) {
  ScriptedEdge edge([](const Request& r) {
    std::vector<Action> acts{send(reply(r.tag, "begin"))};
    for (int i = 0; i < 4; ++i) {
      acts.push_back(pause(700));
      acts.push_back(send(reply(r.tag, "row", {{"n", i}})));
    }
    acts.push_back(send(reply(r.tag, "end")));
    return acts;
  });
  JsonUDP client(edge.port());
  const auto start = Clock::now();
  EXPECT_EQ(client.read("edges").rows.size(), 4u);
  EXPECT_GE(seconds_since(start), 2.7);
}

// Rows 0.4 s apart never let the 1 s wait pass; the bound of the whole
// call ends them. A slow answer within the bound is taken whole.
TEST(CallLimit, AnAnswerStillComingAtTheBoundFails) {
  ScriptedEdge edge([](const Request& r) {
    std::vector<Action> acts{send(reply(r.tag, "begin"))};
    for (const Action& a : every(400, send(reply(r.tag, "row", {{"n", 1}})), 4)) acts.push_back(a);
    acts.push_back(send(reply(r.tag, "end")));
    return acts;
  });
  JsonUDP client(edge.port());
  EXPECT_EQ(client.call_limit_ms, 30000) << "the documented default";
  EXPECT_EQ(client.read("edges").rows.size(), 4u);

  client.call_limit_ms = 1000;
  try {
    client.read("edges");
    ADD_FAILURE() << "an answer past the bound was taken";
  } catch (const netcat::CallTooLong& e) {
    EXPECT_EQ(std::string(e.what()), "the edge on 127.0.0.1:" + std::to_string(edge.port()) +
                                         " did not finish its answer within 1 s (the limit of one call)");
  }
  // The rest of that answer is skipped by the next call.
  client.call_limit_ms = 3000;
  EXPECT_EQ(client.read("edges").rows.size(), 4u);
}

// A client busy with a row (the window formats each one; a loaded machine
// may not run it at all) for longer than the wait still takes the rows
// that arrived meanwhile: a timeout means that the edge sent nothing.
TEST(LateReader, RowsThatArrivedWhileTheClientWasBusyAreTaken) {
  ScriptedEdge edge([](const Request& r) {
    std::vector<json> rows;
    for (int i = 0; i < 50; ++i) rows.push_back({{"n", i}});
    return answer(r.tag, rows);
  });
  JsonUDP client(edge.port());
  int rows = 0;
  const auto outcome = client.read(
      "edges",
      [&](const simdjson::dom::object&) {
        if (rows++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1300));
      },
      [&] { rows = 0; });
  EXPECT_FALSE(outcome.subscribed);
  EXPECT_EQ(rows, 50);
}

// An error after "begin" is the answer even when no "end" follows: an edge
// that then falls silent, or keeps sending rows past the call's bound,
// fails the call with the edge's word, not with the wait's.
TEST(ErrorReply, PendingAtTheEndOfTheWait) {
  for (bool keeps_sending : {false, true}) {
    SCOPED_TRACE(keeps_sending ? "rows without end" : "silent");
    ScriptedEdge edge([keeps_sending](const Request& r) {
      std::vector<Action> a{send(reply(r.tag, "begin")), send(reply(r.tag, "row", {{"n", 1}})),
                            send(reply(r.tag, "error", {{"error", "busy"}}))};
      if (keeps_sending) a.push_back(send_forever(reply(r.tag, "row", {{"n", 2}})));
      return a;
    });
    JsonUDP client(edge.port());
    if (keeps_sending) client.call_limit_ms = 500;
    try {
      client.read("edges");
      ADD_FAILURE() << "no failure";
    } catch (const netcat::EdgeError& e) {
      EXPECT_STREQ(e.what(), "Error: busy");
    }
  }
}

// The client's socket is connected to the edge: the system hands it the
// edge's datagrams only, so another sender (on this machine or any other)
// can neither forge an answer nor keep a call waiting.
TEST(ReplyTimeout, OnlyTheEdgesDatagramsReachTheClient) {
  netcat::detail::UdpSocket edge, forger, client;
  edge.bind("127.0.0.1", 0);
  forger.bind("127.0.0.1", 0);
  client.connect("127.0.0.1", edge.local_port());
  client.send("r 0 edges");
  client.set_receive_timeout_ms(200);
  netcat::detail::Datagram request = edge.receive();
  forger.send_to(request.sender_address, request.sender_port, "forged");
  edge.send_to(request.sender_address, request.sender_port, "genuine");
  EXPECT_EQ(client.receive().bytes, "genuine");
  EXPECT_THROW(client.receive(), netcat::Timeout);
}

// An answer that never ends fails at the size limit instead of growing
// until memory runs out.
TEST(AnswerSize, RowsThatNeverEndFailAtTheLimit) {
  ScriptedEdge edge([](const Request& r) {
    return std::vector<Action>{send(reply(r.tag, "begin")),
                               send_forever(reply(r.tag, "row", {{"pad", std::string(900, 'x')}}))};
  });
  JsonUDP client(edge.port());
  try {
    client.read("edges");
    FAIL() << "an endless answer ended";
  } catch (const netcat::ProtocolError& e) {
    EXPECT_NE(std::string(e.what()).find("passed the 64 MiB"), std::string::npos) << e.what();
  }
}
