// tolvexa-edge-sim end to end: the executable, started as a process, seen
// through the management client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <map>
#include <set>

#include "netcat.h"
#include "running_sim.h"
#include "udp_socket.h"

namespace sim_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::Outcome;
using testing_support::run_sim;
using testing_support::RunningSim;
using testing_support::temp_path;
using json = nlohmann::json;

// Seconds since the epoch, the unit the rows' last_seen values are compared in.
std::int64_t unix_now() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A read that ends in a subscription is recorded as a failure, but its rows are still returned, so
// the caller's checks go on.
netcat::Rows read_rows(netcat::JsonUDP& client, const std::string& cmdline) {
  netcat::CallOutcome out = client.read(cmdline);
  EXPECT_FALSE(out.subscribed) << cmdline;
  return out.rows;
}

// The message of the failure a call ends with ("" when it succeeds).
template <typename Call>
std::string failure_of(Call call) {
  // Only netcat::Failure is turned into its message; any other exception leaves the test.
  try {
    call();
  } catch (const netcat::Failure& f) {
    return f.what();
  }
  return "";
}

// ---- Rows -----------------------------------------------------------------

enum class Kind { text, integer, flag };

bool has_kind(const json& v, Kind k) {
  switch (k) {
    case Kind::text: return v.is_string();
    case Kind::integer: return v.is_number_integer();
    // JSON booleans are not integers here, so a flag must be the number 0 or 1 and true or false
    // fails.
    case Kind::flag: return v.is_number_integer() && (v == 0 || v == 1);
  }
  // Reached only for a value outside the enum.
  return false;
}

struct CommandCase {
  const char* cmdline;
  // A lower bound, so the check still holds if the command answers more rows.
  size_t min_rows;
  std::vector<std::pair<const char*, Kind>> members;
};

TEST(EdgeSimRows, ReadCommandsAnswerRowsWithTheirMembers) {
  const CommandCase cases[] = {
      {"edges", 12,
       {{"mode", Kind::text}, {"ip4addr", Kind::text}, {"purgeable", Kind::flag},
        {"local", Kind::flag}, {"macaddr", Kind::text}, {"sockaddr", Kind::text},
        {"desc", Kind::text}, {"last_p2p", Kind::integer}, {"last_sent_query", Kind::integer},
        {"last_seen", Kind::integer}}},
      {"supernodes", 1,
       {{"version", Kind::text}, {"current", Kind::flag}, {"macaddr", Kind::text},
        {"sockaddr", Kind::text}, {"uptime", Kind::integer}, {"purgeable", Kind::flag},
        {"selection", Kind::text}, {"last_seen", Kind::integer}}},
      {"help", 4, {{"cmd", Kind::text}, {"help", Kind::text}}},
  };
  RunningSim sim({});
  netcat::JsonUDP client(sim.port());
  for (const CommandCase& c : cases) {
    const netcat::Rows rows = read_rows(client, c.cmdline);
    EXPECT_GE(rows.size(), c.min_rows) << c.cmdline;
    for (const json& row : rows) {
      for (const auto& [name, kind] : c.members) {
        // ASSERT ends the test at the first missing member, so row[name] below never reads a
        // member that is absent.
        ASSERT_TRUE(row.contains(name)) << c.cmdline << " row lacks " << name << ": " << row;
        EXPECT_TRUE(has_kind(row[name], kind)) << c.cmdline << " " << name << ": " << row;
      }
    }
  }
}

TEST(EdgeSimRows, DemoSetIsADozenDistinctPlausiblePeers) {
  RunningSim sim({});
  netcat::JsonUDP client(sim.port());
  const netcat::Rows rows = read_rows(client, "edges");
  // The default set, with no options, holds exactly twelve peers.
  ASSERT_EQ(rows.size(), 12u);

  const std::regex mac("([0-9A-F]{2}:){5}[0-9A-F]{2}");
  const std::regex ip4("10\\.0\\.0\\.\\d{1,3}/24");
  // Socket addresses must lie in the three IPv4 networks reserved for documentation, with any
  // port.
  const std::regex documentation_sockaddr("(192\\.0\\.2|198\\.51\\.100|203\\.0\\.113)\\.\\d{1,3}:\\d+");
  const std::int64_t now = unix_now();
  std::set<std::string> names, macs, modes;
  for (const json& row : rows) {
    const std::string m = row["macaddr"];
    const std::string ip = row["ip4addr"];
    const std::string sa = row["sockaddr"];
    EXPECT_TRUE(std::regex_match(m, mac)) << m;
    EXPECT_TRUE(std::regex_match(ip, ip4)) << ip;
    EXPECT_TRUE(std::regex_match(sa, documentation_sockaddr)) << sa;
    const std::int64_t seen = row["last_seen"];
    // One second of slack covers the clock ticking between the simulator stamping a row and this
    // read.
    EXPECT_LE(seen, now + 1);
    // Every peer must have been seen within the last ten minutes.
    EXPECT_GT(seen, now - 600) << "last seen long ago";
    names.insert(row["desc"].get<std::string>());
    macs.insert(m);
    modes.insert(row["mode"].get<std::string>());
  }
  EXPECT_EQ(names.size(), 12u);
  EXPECT_EQ(macs.size(), 12u);
  // Both modes must occur, and no other mode.
  EXPECT_EQ(modes, (std::set<std::string>{"p2p", "pSp"}));
  // Names beyond ASCII come through as UTF-8.
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) {
    return std::any_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  }));
}

TEST(EdgeSimRows, TenThousandGeneratedPeersArriveWhole) {
  RunningSim sim({"--peers", "10000"});
  netcat::JsonUDP client(sim.port());
  const netcat::Rows rows = read_rows(client, "edges");
  ASSERT_EQ(rows.size(), 10000u);
  std::set<std::string> names;
  for (const json& row : rows) names.insert(row["desc"].get<std::string>());
  // Ten thousand distinct names show that no row was lost or repeated across the many datagrams of
  // the answer.
  EXPECT_EQ(names.size(), 10000u);
}

// --change moves the last_seen of its share of the peers on in each answer
// after the first, the next peers in turn; --churn replaces its share by
// new peers, as many coming as going.
TEST(EdgeSimRows, ChangeAndChurnAlterTheirShareOfEachAnswer) {
  const auto byMac = [](const netcat::Rows& rows) {
    std::map<std::string, json> out;
    // Keyed by MAC address, so a duplicated MAC would collapse and the size checks below would
    // fail.
    for (const json& row : rows) out[row["macaddr"].get<std::string>()] = row;
    return out;
  };
  {
    RunningSim sim({"--peers", "100", "--change", "0.1"});
    netcat::JsonUDP client(sim.port());
    const auto first = byMac(read_rows(client, "edges"));
    // The second answer is the first one that --change alters.
    const auto second = byMac(read_rows(client, "edges"));
    ASSERT_EQ(first.size(), 100u);
    ASSERT_EQ(second.size(), 100u);
    int moved = 0;
    for (const auto& [mac, row] : first) {
      const long long before = row["last_seen"].get<long long>();
      const long long after = second.at(mac)["last_seen"].get<long long>();
      // --change moves only last_seen; the name of each peer stays the same.
      EXPECT_EQ(row["desc"], second.at(mac)["desc"]);
      if (after != before) ++moved;
    }
    // Ten moved by a second; a few more may have passed a keep-alive.
    EXPECT_GE(moved, 10);
    // With 0.1 of 100 peers, at least 10 must move, and at most 30 allows for peers that passed a
    // keep-alive.
    EXPECT_LE(moved, 30);
  }
  {
    RunningSim sim({"--peers", "100", "--churn", "0.05"});
    netcat::JsonUDP client(sim.port());
    const auto first = byMac(read_rows(client, "edges"));
    const auto second = byMac(read_rows(client, "edges"));
    ASSERT_EQ(second.size(), 100u);
    int kept = 0;
    // Counts the second answer's MACs that the first also had. 0.05 of 100 replaced leaves 95, and
    // the size of 100 above shows that as many came as went.
    for (const auto& [mac, row] : second) kept += first.count(mac) ? 1 : 0;
    EXPECT_EQ(kept, 95);
  }
}

TEST(EdgeSimRows, HelpListsEveryCommandIncludingALongName) {
  RunningSim sim({});
  netcat::JsonUDP client(sim.port());
  std::set<std::string> cmds;
  for (const json& row : read_rows(client, "help")) cmds.insert(row["cmd"].get<std::string>());
  for (const char* c : {"edges", "supernodes", "help", "verbose"}) EXPECT_EQ(cmds.count(c), 1u) << c;
  // At least one command name is longer than 12 characters.
  EXPECT_TRUE(std::any_of(cmds.begin(), cmds.end(), [](const std::string& c) { return c.size() > 12; }));
}

TEST(EdgeSimRows, RowsFileIsAnsweredAsGiven) {
  const std::string path = temp_path(".json");
  // Rows of any shape, one with a non-ASCII name and one with nested members, must come back equal
  // to what was written.
  const json given = json::array({
      {{"desc", "灯塔"}, {"mode", "p2p"}, {"macaddr", "02:00:00:00:00:01"}, {"last_seen", 1700000000}},
      {{"desc", "x"}, {"nested", {{"a", json::array({1, 2})}}}},
  });
  // The temporary stream is flushed and closed at the end of this statement, before the simulator
  // reads the file.
  std::ofstream(path) << given.dump();
  RunningSim sim({"--rows-file", path});
  netcat::JsonUDP client(sim.port());
  EXPECT_EQ(json(read_rows(client, "edges")), given);
  // EXPECT does not end the test, so the file is removed even when the comparison fails.
  std::remove(path.c_str());
}

// ---- Writes, refusals and the key -----------------------------------------

TEST(EdgeSimCommands, WriteSetsWhatReadThenReports) {
  RunningSim sim({});
  netcat::JsonUDP client(sim.port());
  // A write answers with the value it set, and a later read reports the same value.
  EXPECT_EQ(json(client.write("verbose 3").rows), json::parse(R"([{"traceLevel": 3}])"));
  EXPECT_EQ(json(read_rows(client, "verbose")), json::parse(R"([{"traceLevel": 3}])"));
}

TEST(EdgeSimCommands, RefusedRequestsFailWithTheEdgesMessage) {
  struct Case {
    char type;
    const char* cmdline;
    const char* message;
  };
  const Case cases[] = {
      {'w', "edges", "Error: edges is read-only"},
      {'r', "no_such_command", "Error: unknown command 'no_such_command'"},
      {'w', "verbose 9", "Error: verbose: '9' is not a number from 0 to 4"},
      {'w', "verbose", "Error: verbose: a write needs a value"},
      {'s', "no_such_topic", "Error: unknown topic 'no_such_topic'"},
  };
  RunningSim sim({});
  netcat::JsonUDP client(sim.port());
  for (const Case& c : cases) {
    // _call sends the raw type letter: r reads, w writes, s subscribes.
    EXPECT_EQ(failure_of([&] { client._call(c.type, c.cmdline); }), c.message)
        << c.type << " " << c.cmdline;
  }
}

TEST(EdgeSimCommands, UnreadableRequestsAreAnsweredUnderTheTagThatCouldBeRead) {
  struct Case {
    const char* request;
    const char* tag;
    const char* message_part;
  };
  // The tag field is empty when no tag could be read, as for a request with too few words or a tag
  // of 1000 or more.
  const Case cases[] = {
      {"edges", "", "expected '<type> <tag> <command>'"},
      {"r 1000 edges", "", "tag must be a number from 0 to 999"},
      {"r 7", "7", "no command"},
      {"x 8 edges", "8", "type must be r, w or s"},
      {"r 9:2:key edges", "9", "'<tag>:1:<key>'"},
  };
  RunningSim sim({});
  // A raw socket sends requests that the client would never form and reads the error reply
  // directly.
  netcat::detail::UdpSocket sock;
  sock.set_receive_timeout_ms(2000);
  for (const Case& c : cases) {
    sock.send_to("127.0.0.1", sim.port(), c.request);
    const json reply = json::parse(sock.receive().bytes);
    EXPECT_EQ(reply["_tag"], c.tag) << c.request;
    EXPECT_EQ(reply["_type"], "error") << c.request;
    EXPECT_THAT(reply["error"].get<std::string>(), HasSubstr(c.message_part)) << c.request;
  }
}

TEST(EdgeSimCommands, KeyIsRequiredAndNeverLogged) {
  struct Case {
    std::optional<std::string> key;
    bool accepted;
  };
  // The right key, no key, a wrong key and an empty key; only the first is accepted.
  const Case cases[] = {{"s3cret:x", true}, {std::nullopt, false}, {"wrong", false}, {"", false}};
  RunningSim sim({"--key", "s3cret:x", "--verbose"});
  for (const Case& c : cases) {
    // A new client for each case, so one case's key does not carry into the next.
    netcat::JsonUDP client(sim.port());
    client.key = c.key;
    const std::string failure = failure_of([&] { client.read("edges"); });
    // Only the first line of the failure is compared, so any text after the first line is ignored.
    EXPECT_EQ(failure.substr(0, failure.find('\n')), c.accepted ? "" : "Error: badauth")
        << c.key.value_or("(none)");
  }
  // --verbose makes the simulator log each request to its standard error, which is searched here
  // for the key.
  const std::string log = sim.process().err();
  EXPECT_THAT(log, HasSubstr("edges"));  // requests are logged ...
  EXPECT_THAT(log, ::testing::Not(HasSubstr("s3cret")));  // ... without the key
}

TEST(EdgeSimCommands, SubscriptionYieldsEventsAtTheInterval) {
  RunningSim sim({"--event-interval-ms", "20"});
  netcat::JsonUDP client(sim.port());
  ASSERT_TRUE(client.sub("peer").subscribed);
  std::set<std::string> actions;
  for (int i = 0; i < 3; ++i) {
    // With a 20 ms interval, three events arrive quickly.
    const json e = client.readevent();
    EXPECT_EQ(e["event"], "peer") << e;
    EXPECT_TRUE(e["desc"].is_string()) << e;
    actions.insert(e["action"].get<std::string>());
  }
  // Both actions must appear within those three events.
  EXPECT_EQ(actions, (std::set<std::string>{"online", "offline"}));
}

// ---- Fault switches ---------------------------------------------------------

struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  // A "help" call goes first, so copies of an earlier answer are around.
  bool after_another_answer;
  size_t rows;          // of "edges", when it succeeds
  const char* failure;  // part of the failure's message, or "" for success
};

// Lets gtest print a case by its name in failure messages instead of its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class EdgeSimFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(EdgeSimFaults, ClientSeesTheFault) {
  const FaultCase& c = GetParam();
  RunningSim sim(c.args);
  netcat::JsonUDP client(sim.port());
  if (c.after_another_answer) {
    // The earlier answer must itself succeed before the fault on "edges" is judged.
    EXPECT_EQ(failure_of([&] { client.read("help"); }), "");
  }
  netcat::Rows rows;
  const std::string failure = failure_of([&] { rows = client.read("edges").rows; });
  // A non-empty expected message means the call must fail with it.
  if (*c.failure) {
    EXPECT_THAT(failure, HasSubstr(c.failure));
  } else {
    EXPECT_EQ(failure, "");
    EXPECT_EQ(rows.size(), c.rows);
  }
}

// Each case's name becomes its test name, so names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Switches, EdgeSimFaults,
    ::testing::Values(
        FaultCase{"error", {"--error", "maintenance"}, false, 0, "Error: maintenance"},
        FaultCase{"replacing", {"--replacing", "3"}, false, 12, ""},
        FaultCase{"late_copy", {"--late-copy"}, true, 12, ""},
        FaultCase{"foreign", {"--foreign"}, true, 12, ""},
        FaultCase{"all_copies_at_once", {"--late-copy", "--foreign", "--replacing", "2"}, true, 12, ""},
        FaultCase{"oversize", {"--oversize"}, false, 0, "longer than"},
        FaultCase{"malformed", {"--malformed"}, false, 0, "not JSON"},
        FaultCase{"silent", {"--silent"}, false, 0, "timed out"},
        FaultCase{"drop_all", {"--drop", "1"}, false, 0, "timed out"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The datagrams a request brings, written compactly: "tag:type" for a
// reply from the simulator's port, "foreign tag:type" for one from another
// port, "oversize" and "malformed" for what a client must refuse.
class WireWatcher {
 public:
  // 300 ms without a datagram counts as silence.
  explicit WireWatcher(int sim_port) : sim_port_(sim_port) { sock_.set_receive_timeout_ms(300); }

  // Sends request and collects until the simulator's own final reply to
  // tag ("end", "error" or "subscribe"), or until 300 ms pass in silence.
  std::string ask(const std::string& request, const std::string& tag) {
    sock_.send_to("127.0.0.1", sim_port_, request);
    std::string shape;
    for (;;) {
      netcat::detail::Datagram d;
      try {
        d = sock_.receive();
      } catch (const netcat::Timeout&) {
        // With --silent nothing arrives, so the empty shape becomes " (silence)" with a leading
        // space.
        return shape + " (silence)";
      }
      // A reply is the simulator's own only if it comes from its port.
      const bool own = d.sender_port == sim_port_;
      std::string word;
      json j;
      // An oversize datagram is marked as such without being parsed.
      if (d.bytes.size() > netcat::kMaxDatagram) {
        word = "oversize";
      } else if (j = json::parse(d.bytes, nullptr, false); j.is_discarded()) {
        word = "malformed";
      } else {
        word = std::string(own ? "" : "foreign ") + j["_tag"].get<std::string>() + ":" +
               j["_type"].get<std::string>();
      }
      shape += (shape.empty() ? "" : " ") + word;
      // is_object excludes oversize and malformed datagrams, whose j is null or discarded, so only
      // a real final reply to this tag ends the wait.
      if (own && j.is_object() && j["_tag"] == tag &&
          (j["_type"] == "end" || j["_type"] == "error" || j["_type"] == "subscribe")) {
        return shape;
      }
    }
  }

 private:
  int sim_port_;
  netcat::detail::UdpSocket sock_;
};

TEST(EdgeSimWire, EachFaultSwitchPutsItsDatagramsWhereItSays) {
  struct Case {
    std::vector<std::string> args;
    const char* second_answer;  // to "r 2 verbose", after "r 1 verbose" was answered
  };
  const Case cases[] = {
      {{}, "2:begin 2:row 2:end"},
      {{"--replacing", "2"}, "2:replacing 2:replacing 2:begin 2:row 2:end"},
      {{"--late-copy"}, "1:begin 1:row 1:end 2:begin 2:row 2:end"},
      {{"--oversize"}, "oversize 2:begin 2:row 2:end"},
      {{"--malformed"}, "malformed 2:begin 2:row 2:end"},
      {{"--foreign"}, "foreign 2:begin foreign 2:row foreign 2:end 2:begin 2:row 2:end"},
      {{"--error", "down"}, "2:error"},
      {{"--late-copy", "--replacing", "1", "--oversize", "--malformed", "--foreign"},
       "1:begin 1:row 1:end 2:replacing oversize malformed "
       "foreign 2:begin foreign 2:row foreign 2:end 2:begin 2:row 2:end"},
      {{"--silent"}, " (silence)"},
  };
  for (const Case& c : cases) {
    RunningSim sim(c.args);
    WireWatcher wire(sim.port());
    // The first request is answered first, so that faults which resend an earlier answer, as with
    // --late-copy, have one to resend.
    wire.ask("r 1 verbose", "1");
    EXPECT_EQ(wire.ask("r 2 verbose", "2"), c.second_answer)
        << ::testing::PrintToString(c.args);
  }
}

// Rows over and over without "end" until the client has gone; then the
// next client is served.
TEST(EdgeSimWire, EndlessRowsRepeatUntilTheClientHasGone) {
  RunningSim sim({"--endless", "--peers", "3"});
  // Each client's socket is destroyed at the end of its iteration; the second tag checks that the
  // simulator then serves a new client.
  for (const std::string tag : {"1", "2"}) {
    netcat::detail::UdpSocket client;
    client.set_receive_timeout_ms(2000);
    client.send_to("127.0.0.1", sim.port(), "r " + tag + " edges");
    std::vector<std::string> shape;
    // Eight datagrams: begin, then seven rows cycling through the three peers in order, with no
    // end.
    for (int i = 0; i < 8; ++i) {
      const json j = json::parse(client.receive().bytes);
      shape.push_back(j["_tag"].get<std::string>() + ":" + j["_type"].get<std::string>() +
                      (j.contains("desc") ? "=" + j["desc"].get<std::string>() : ""));
    }
    const std::string r = tag + ":row=";
    EXPECT_EQ(shape, (std::vector<std::string>{tag + ":begin", r + "laptop-1", r + "desktop-2",
                                               r + "nas-3", r + "laptop-1", r + "desktop-2",
                                               r + "nas-3", r + "laptop-1"}));
  }
}

TEST(EdgeSimWire, SeededDropIsRepeatableAndLosesSome) {
  std::string shapes[2];
  for (std::string& shape : shapes) {
    // Two separate runs with the same seed must lose the same datagrams.
    RunningSim sim({"--peers", "30", "--drop", "0.3", "--seed", "42"});
    shape = WireWatcher(sim.port()).ask("r 1 edges", "1");
  }
  EXPECT_EQ(shapes[0], shapes[1]);
  const auto rows = [](const std::string& s) {
    size_t n = 0;
    // Counts the occurrences of ":row" in the shape.
    for (size_t at = s.find(":row"); at != std::string::npos; at = s.find(":row", at + 1)) ++n;
    return n;
  };
  // A 0.3 loss over 30 rows must lose some rows but not nearly all, so between 6 and 29 remain.
  EXPECT_LT(rows(shapes[0]), 30u);
  EXPECT_GT(rows(shapes[0]), 5u);
}

TEST(EdgeSimFaultTiming, DelaysComeBeforeTheAnswerAndBetweenRows) {
  RunningSim sim({"--delay-ms", "150", "--row-delay-us", "5000"});
  netcat::JsonUDP client(sim.port());
  // Timed around the whole read, so both the answer delay and the gaps between datagrams count.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(read_rows(client, "edges").size(), 12u);
  // 150 ms, then 13 gaps of 5 ms between begin, 12 rows and end.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150 + 13 * 5));
}

// ---- Command line and process life -----------------------------------------

TEST(EdgeSimCommandLine, BadOptionsExitWithStatusTwoAndTheUsage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--no-such-option"}, "unrecognized option '--no-such-option'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"--port"}, "option --port needs a value"},
      {{"-v=1"}, "unrecognized option '-v'"},
      {{"--port", "http"}, "option --port: invalid integer value 'http'"},
      {{"--peers", "-1"}, "--peers must be between 0 and 1000000"},
      {{"--drop", "1.5"}, "--drop must be between 0 and 1"},
      {{"--drop", "half"}, "--drop needs a number"},
      {{"--silent=yes"}, "option --silent takes no value"},
      {{"--verbose=yes"}, "option -v/--verbose takes no value"},
      {{"--peers", "5", "--rows-file", "x.json"}, "cannot be used together"},
      // Long options are taken by their whole names only, so --version
      // makes no beginning of --verbose ambiguous.
      {{"--ver"}, "unrecognized option '--ver'"},
  };
  for (const Case& c : cases) {
    // run_sim runs the simulator to its exit and collects its status and output.
    const Outcome f = run_sim(c.args);
    EXPECT_EQ(f.status, 2) << c.args[0];
    EXPECT_THAT(f.err, StartsWith("usage: tolvexa-edge-sim [OPTION]...\ntolvexa-edge-sim: error: "));
    EXPECT_THAT(f.err, HasSubstr(c.message));
    // A refused command line writes nothing to standard output.
    EXPECT_EQ(f.out, "");
  }
}

TEST(EdgeSimCommandLine, HelpPrintsUsageAndSucceeds) {
  const Outcome f = run_sim({"--help"});
  EXPECT_EQ(f.status, 0);
  for (const char* option : {"--port N", "--peers N", "--rows-file FILE", "--key KEY", "--drop P",
                             "--chaos", "--event-interval-ms N", "--verbose"}) {
    EXPECT_THAT(f.out, HasSubstr(option));
  }
}

TEST(EdgeSimCommandLine, VersionPrintsNameAndVersion) {
  const Outcome f = run_sim({"--version"});
  EXPECT_EQ(f.status, 0);
  // The expected line is built from the version macro by literal concatenation.
  EXPECT_EQ(f.out, "tolvexa-edge-sim " TOLVEXA_VERSION "\n");
  EXPECT_EQ(f.err, "");
}

TEST(EdgeSimCommandLine, UnusableRowsFilesAreRefused) {
  struct Case {
    const char* name;
    // The missing case leaves the path unwritten, so the file does not exist.
    std::string content;  // nothing is written for "missing"
    const char* message;
  };
  const Case cases[] = {
      {"missing", "", "cannot read rows file"},
      {"not_json", "[{\"desc\": ", "is not JSON"},
      {"not_an_array", "{\"desc\": \"x\"}", "must hold a JSON array of objects"},
      {"not_objects", "[{}, 7]", "row 2 of"},
      {"reserved_member", "[{\"_tag\": \"1\"}]", "\"_tag\""},
      {"too_long", json::array({{{"desc", std::string(1000, 'n')}}}).dump(), "at most 1024"},
  };
  for (const Case& c : cases) {
    const std::string path = temp_path(".json");
    if (std::string(c.name) != "missing") std::ofstream(path) << c.content;
    // Port 0 keeps these runs from clashing with any other simulator.
    const Outcome f = run_sim({"--port", "0", "--rows-file", path});
    EXPECT_EQ(f.status, 1) << c.name;
    EXPECT_THAT(f.err, HasSubstr(c.message)) << c.name;
    std::remove(path.c_str());
  }
}

TEST(EdgeSimLife, BusyPortIsAClearFailure) {
  RunningSim first({});
  // A second simulator on the first one's port must fail to bind, not share the port.
  const Outcome second = run_sim({"--port", std::to_string(first.port())});
  EXPECT_EQ(second.status, 1);
  EXPECT_THAT(second.err, HasSubstr("cannot bind to 127.0.0.1:" + std::to_string(first.port())));
}

TEST(EdgeSimLife, StopRequestEndsItCleanlyEvenWithASubscriber) {
  RunningSim sim({"--event-interval-ms", "10"});
  netcat::JsonUDP client(sim.port());
  ASSERT_TRUE(client.sub("peer").subscribed);
  // A subscriber is still receiving events every 10 ms; the stop must still end the process with
  // status 0 within 2000 ms.
  sim.process().request_stop();
  const Outcome o = sim.process().finish(2000);
  EXPECT_FALSE(o.timed_out);
  EXPECT_EQ(o.status, 0);
}

}  // namespace
}  // namespace sim_test
