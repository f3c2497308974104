// The client against a scripted endpoint on loopback: request bytes, tags,
// the sender check, timeouts and socket errors.
#include <chrono>

#include <gtest/gtest.h>

#include "netcat.h"
#include "scripted_edge.h"
#include "udp_socket.h"

using namespace testing_support;
using netcat::JsonUDP;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Answers every request with one row naming the request's command line.
std::vector<Action> echo(const Request& r) { return answer(r.tag, {json{{"cmd", r.cmdline}}}); }

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A loopback port on which nothing listens.
int closed_port() {
  netcat::detail::UdpSocket s;
  s.bind("127.0.0.1", 0);
  return s.local_port();
}

}  // namespace

TEST(Client, RequestDatagramsCarryTypeOptionsAndCommandLine) {
  struct Case {
    std::optional<std::string> key;
    char type;
    std::string cmdline;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 'r', "edges", "r 0 edges"},
      {std::string("s3cret"), 'r', "edges", "r 0:1:s3cret edges"},
      {std::string(""), 'r', "edges", "r 0:1: edges"},  // an empty key is present
      {std::nullopt, 'w', "verbose 3", "w 0 verbose 3"},
      {std::nullopt, 's', "peer", "s 0 peer"},
  };
  ScriptedEdge edge([](const Request& r) {
    return r.type == "s" ? std::vector<Action>{send(reply(r.tag, "subscribe"))} : echo(r);
  });
  for (const auto& c : cases) {
    JsonUDP client(edge.port());
    client.key = c.key;
    auto out = c.type == 'r' ? client.read(c.cmdline)
               : c.type == 'w' ? client.write(c.cmdline)
                               : client.sub(c.cmdline);
    EXPECT_EQ(edge.requests().back().text, c.expected);
    EXPECT_EQ(out.subscribed, c.type == 's');
  }
}

// A key with a blank would shift the request's fields ("pw verbose" would
// send the command "verbose"); control characters would go out verbatim.
// Such requests are refused before anything is sent, and take no tag.
TEST(Client, KeysAndCommandLinesThatWouldBreakTheFramingAreRefused) {
  struct Case {
    std::optional<std::string> key;
    std::string cmdline;
    std::string message;
  };
  const std::string key_rule = "; a key can hold neither blanks nor control characters";
  const std::string cmd_rule = "; a command and its arguments can hold no control characters";
  const std::vector<Case> cases = {
      {std::string("pw verbose"), "9", "key holds a blank" + key_rule},
      {std::string("pw\t"), "edges", "key holds the control character \\t" + key_rule},
      {std::string("pw\x7f"), "edges", "key holds the control character \\u007f" + key_rule},
      {std::nullopt, "verbose 1\n2", "command line holds the control character \\n" + cmd_rule},
      {std::nullopt, "x\x1b[2J", "command line holds the control character \\u001b" + cmd_rule},
      {std::string("ok"), "x\xc2\x9b" "2J", "command line holds the control character \\u009b" + cmd_rule},
  };
  ScriptedEdge edge(echo);
  JsonUDP client(edge.port());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmdline);
    client.key = c.key;
    try {
      client.write(c.cmdline);
      FAIL() << "sent";
    } catch (const netcat::Failure& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // Blanks in a command line, and any other character in a key, are fine.
  client.key = "s3cr:t\xc3\xa9";
  client.write("verbose 1 2");
  EXPECT_EQ(edge.requests().size(), 1u);
  EXPECT_EQ(edge.requests().back().text, "w 0:1:s3cr:t\xc3\xa9 verbose 1 2");
}

TEST(Client, TagsRunFrom0To999AndWrap) {
  JsonUDP client(1);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(client._next_tag(), std::to_string(i));
  EXPECT_EQ(client._next_tag(), "0");

  ScriptedEdge edge(echo);
  JsonUDP c(edge.port());
  c.tag = 998;
  c.read("a");
  c.read("b");
  c.read("c");
  auto reqs = edge.requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].text, "r 998 a");
  EXPECT_EQ(reqs[1].text, "r 999 b");
  EXPECT_EQ(reqs[2].text, "r 0 c");
}

TEST(Client, DatagramsFromAnotherSenderAreDiscarded) {
  ScriptedEdge edge([](const Request& r) {
    std::vector<Action> acts;
    for (Action a : answer(r.tag, {json{{"from", "impostor"}}})) {
      a.foreign = true;
      acts.push_back(a);
    }
    for (Action a : answer(r.tag, {json{{"from", "edge"}}})) acts.push_back(a);
    return acts;
  });
  JsonUDP client(edge.port());
  auto out = client.read("edges");
  ASSERT_EQ(out.rows.size(), 1u);
  EXPECT_EQ(out.rows[0].at("from"), "edge");
}

TEST(Client, SilentEdgeTimesOutAsItsOwnKind) {
  ScriptedEdge edge([](const Request& r) {
    return std::vector<Action>{send(reply(r.tag, "begin"))};  // then nothing
  });
  JsonUDP client(edge.port());
  auto start = Clock::now();
  EXPECT_THROW(client.read("edges"), netcat::Timeout);
  EXPECT_GE(seconds_since(start), 0.9);
}

TEST(Client, StoppedEdgeFailsAtOnceWithTheSystemsReason) {
  const int port = closed_port();
  JsonUDP client(port);
  for (int i = 0; i < 3; ++i) {  // and again: the client stays usable
    auto start = Clock::now();
    try {
      client.read("edges");
      FAIL() << "no failure";
    } catch (const netcat::Timeout&) {
      FAIL() << "timed out instead of reporting the closed port";
    } catch (const netcat::SocketError& e) {
      EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + std::to_string(port)), std::string::npos)
          << e.what();
    }
    EXPECT_LT(seconds_since(start), 0.5);
  }
}

TEST(Client, PortOutsideTheUdpRangeFailsAtSend) {
  for (int port : {-1, 65536, 70000}) {
    JsonUDP client(port);
    try {
      client.read("edges");
      FAIL() << "no failure for port " << port;
    } catch (const netcat::SocketError& e) {
      EXPECT_NE(std::string(e.what()).find("not a UDP port number"), std::string::npos) << e.what();
    }
    EXPECT_EQ(client.tag, 1) << "a failed request still uses up its tag";
  }
}

// A call that gave up leaves its late answer queued; the next call skips it
// by its tag and returns its own answer.
TEST(Client, LateAnswerToAFailedCallIsPassedOver) {
  ScriptedEdge edge([](const Request& r) {
    std::vector<Action> acts;
    if (r.cmdline == "slow") acts.push_back(pause(1300));
    for (Action a : answer(r.tag, {json{{"cmd", r.cmdline}}})) acts.push_back(a);
    return acts;
  });
  JsonUDP client(edge.port());
  EXPECT_THROW(client.read("slow"), netcat::Timeout);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the late answer arrives
  auto out = client.read("fast");
  ASSERT_EQ(out.rows.size(), 1u);
  EXPECT_EQ(out.rows[0].at("cmd"), "fast");
}

// Once readevent has waited, every later receive of the client waits up to
// an hour: a read answered after 1.5 s still succeeds.
TEST(Client, ReadeventSwitchesToTheLongTimeoutForGood) {
  ScriptedEdge edge([](const Request& r) {
    if (r.type == "s") {
      return std::vector<Action>{send(reply(r.tag, "subscribe")), pause(50),
                                 send(reply(r.tag, "event", {{"event", "peer"}}))};
    }
    std::vector<Action> acts{pause(1500)};
    for (Action a : echo(r)) acts.push_back(a);
    return acts;
  });
  JsonUDP client(edge.port());
  ASSERT_TRUE(client.sub("peer").subscribed);
  EXPECT_EQ(client.readevent(), (json{{"event", "peer"}}));
  auto out = client.read("later");
  ASSERT_EQ(out.rows.size(), 1u);
}

TEST(Client, ReadeventRejectsOtherTypesAndIgnoresTags) {
  ScriptedEdge edge([](const Request& r) {
    return std::vector<Action>{send(reply(r.tag, "subscribe")),
                               send(reply("999", "event", {{"n", 1}})),
                               send(reply(r.tag, "row", {{"n", 2}}))};
  });
  JsonUDP client(edge.port());
  ASSERT_TRUE(client.sub("peer").subscribed);
  EXPECT_EQ(client.readevent(), (json{{"n", 1}}));
  try {
    client.readevent();
    FAIL() << "a row was taken for an event";
  } catch (const netcat::ProtocolError& e) {
    EXPECT_NE(std::string(e.what()).find("row"), std::string::npos) << e.what();
  }
}

TEST(Client, DebugPrintsEachRowAsItArrives) {
  ScriptedEdge edge([](const Request& r) {
    return answer(r.tag, {json{{"desc", "a"}}, json{{"desc", "b"}}});
  });
  JsonUDP client(edge.port());
  std::vector<std::string> lines;
  client.debug = true;
  client.debug_sink = [&](const std::string& line) { lines.push_back(line); };
  client.read("edges");
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"desc":"a"})", R"({"desc":"b"})"}));
}

// The edge sends rows back to back; none may be lost while the client is
// busy parsing.
TEST(Client, LargeBurstArrivesWhole) {
  const int n = 10000;
  ScriptedEdge edge([n](const Request& r) {
    std::vector<Action> acts{send(reply(r.tag, "begin"))};
    for (int i = 0; i < n; ++i) {
      acts.push_back(send(reply(r.tag, "row", {{"n", i}, {"desc", "peer-" + std::to_string(i)}})));
    }
    acts.push_back(send(reply(r.tag, "end")));
    return acts;
  });
  JsonUDP client(edge.port());
  auto out = client.read("edges");
  ASSERT_EQ(out.rows.size(), static_cast<size_t>(n));
  EXPECT_EQ(out.rows.back().at("n"), n - 1);
}
