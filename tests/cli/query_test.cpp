// End to end: the tolvexa-query executable against a scripted edge,
// checking stdout, stderr, the exit status and the request datagrams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "netcat.h"
#include "query_support.h"
#include "running_sim.h"

namespace {

using cli_test::query;
using cli_test::request_texts;
using nlohmann::json;
using testing_support::Action;
using testing_support::answer;
using testing_support::answering;
using testing_support::pause;
using testing_support::reply;
using testing_support::Request;
using testing_support::ScriptedEdge;
using testing_support::send;

const std::vector<json> kEdges = {
    json::parse(R"({"mode": "p2p", "ip4addr": "10.0.0.2/24", "macaddr": "02:00:00:00:00:02",
                    "sockaddr": "192.0.2.7:7654", "desc": "办公室", "last_seen": 1700000000})"),
    json::parse(R"({"mode": "pSp", "ip4addr": "10.0.0.10/24", "macaddr": "02:00:00:00:00:0A",
                    "sockaddr": "198.51.100.20:50000", "desc": "nas", "purgeable": 1})"),
};

// Widths come from the values alone: "mode" is cut to three; "desc" is as
// wide as the six terminal columns of its Chinese value.
const char kEdgesTable[] =
    "mod ip4addr      macaddr           sockaddr            desc   \n"
    "p2p 10.0.0.2/24  02:00:00:00:00:02 192.0.2.7:7654      办公室 \n"
    "pSp 10.0.0.10/24 02:00:00:00:00:0A 198.51.100.20:50000 nas    \n"
    "\n";

ScriptedEdge::Script rows_script(const std::vector<json>& rows) { return answering(rows); }

TEST(Query, EdgesTable) {
  ScriptedEdge edge(rows_script(kEdges));
  const auto o = query(edge, {"edges"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, kEdgesTable);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(request_texts(edge), std::vector<std::string>{"r 0 edges"});
}

TEST(Query, SupernodesTableSortedWithIntegersRightAligned) {
  ScriptedEdge edge(rows_script({
      json::parse(R"({"version": "3.1", "current": 1, "macaddr": "02:AA:00:00:00:01",
                      "sockaddr": "203.0.113.1:7777", "uptime": 1234567})"),
      json::parse(R"({"version": "3.0.1", "current": 0, "macaddr": "02:AA:00:00:00:02",
                      "sockaddr": "203.0.113.2:7777", "uptime": 42})"),
  }));
  const auto o = query(edge, {"supernodes", "--orderby", "uptime"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out,
            "versi c macaddr           sockaddr         uptime  \n"
            "3.0.1 0 02:AA:00:00:00:02 203.0.113.2:7777      42 \n"
            "3.1   1 02:AA:00:00:00:01 203.0.113.1:7777 1234567 \n"
            "\n");
  EXPECT_EQ(request_texts(edge), std::vector<std::string>{"r 0 supernodes"});
}

// How the command line becomes the request, and what is printed.
struct RequestCase {
  const char* name;
  std::vector<std::string> args;
  std::string request;
  std::string out;
  bool subscribe_reply = false;  // the edge answers "subscribe" instead of rows
};

const char kEdgesJson[] =
    "[\n"
    "    {\n"
    "        \"desc\": \"\\u529e\\u516c\\u5ba4\", \n"
    "        \"ip4addr\": \"10.0.0.2/24\", \n"
    "        \"last_seen\": 1700000000, \n"
    "        \"macaddr\": \"02:00:00:00:00:02\", \n"
    "        \"mode\": \"p2p\", \n"
    "        \"sockaddr\": \"192.0.2.7:7654\"\n"
    "    }, \n"
    "    {\n"
    "        \"desc\": \"nas\", \n"
    "        \"ip4addr\": \"10.0.0.10/24\", \n"
    "        \"macaddr\": \"02:00:00:00:00:0A\", \n"
    "        \"mode\": \"pSp\", \n"
    "        \"purgeable\": 1, \n"
    "        \"sockaddr\": \"198.51.100.20:50000\"\n"
    "    }\n"
    "]\n";

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class QueryRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(QueryRequest, SendsAndPrints) {
  const RequestCase& c = GetParam();
  ScriptedEdge edge([&c](const Request& r) {
    if (c.subscribe_reply) return std::vector<Action>{send(reply(r.tag, "subscribe"))};
    // Pass-through commands other than "edges" get an empty answer.
    return answer(r.tag, r.cmdline.rfind("edges", 0) == 0 ? kEdges : std::vector<json>{});
  });
  const auto o = query(edge, c.args);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, c.out);
  EXPECT_EQ(request_texts(edge), std::vector<std::string>{c.request});
}

const RequestCase kRequestCases[] = {
    {"write_on_a_table_command_still_reads", {"--write", "edges"}, "r 0 edges", kEdgesTable},
    {"args_of_a_table_command_are_not_sent", {"edges", "x", "y"}, "r 0 edges", kEdgesTable},
    {"raw_edges_as_json", {"--raw", "edges"}, "r 0 edges", kEdgesJson},
    {"other_letter_case_passes_through", {"Edges"}, "r 0 Edges", "[]\n"},
    {"pass_through_with_two_args", {"verbose", "1", "2"}, "r 0 verbose 1 2", "[]\n"},
    {"write_pass_through", {"--write", "verbose", "3"}, "w 0 verbose 3", "[]\n"},
    {"key_in_the_options_field", {"-k", "s3cr:t", "edges"}, "r 0:1:s3cr:t edges", kEdgesTable},
    {"empty_key_counts_as_present", {"--key=", "stats"}, "r 0:1: stats", "[]\n"},
    {"unique_beginnings_of_long_options", {"--wr", "--ra", "--k", "pw", "edges"}, "w 0:1:pw edges",
     kEdgesJson},
    {"options_between_args", {"verbose", "--write", "4"}, "w 0 verbose 4", "[]\n"},
    // A value that begins with "--" is taken when it is in the option's
    // own word.
    {"key_beginning_with_dashes_in_its_word", {"--key=--pw", "-k--pw", "stats"}, "r 0:1:--pw stats",
     "[]\n"},
    {"double_dash_ends_options", {"--", "verbose", "-1"}, "r 0 verbose -1", "[]\n"},
    {"subscribe_reply_to_a_read_prints_true", {"stats"}, "r 0 stats", "true\n", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryRequest, ::testing::ValuesIn(kRequestCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Query, DebugRowsComeBeforeTheTable) {
  ScriptedEdge edge(rows_script(kEdges));
  const auto o = query(edge, {"-d", "edges"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, netcat::compact_json(kEdges[0]) + "\n" + netcat::compact_json(kEdges[1]) + "\n" +
                       kEdgesTable);
}

TEST(Query, HelpListing) {
  ScriptedEdge edge(rows_script({
      json{{"cmd", "edges"}, {"help", "List the peers"}},
      json{{"cmd", "a_very_long_command"}, {"help", "Longer than twelve"}},
      json{{"cmd", "日志"}, {"help", "tab\there"}},
  }));
  const auto o = query(edge, {"help", "--orderby", "cmd"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "Commands with pretty-printed output:\n"
            "\n"
            "supernodes   Show the list of supernodes\n"
            "edges        Show the list of edges/peers\n"
            "help         Show available commands\n"
            "\n"
            "Possble remote commands:\n"
            "(those without a pretty-printer will pass-through)\n"
            "\n"
            "edges        List the peers\n"
            "a_very_long_command Longer than twelve\n"
            "日志         tab\\there\n"
            "\n");
  EXPECT_EQ(request_texts(edge), std::vector<std::string>{"r 0 help"});
}

// Failures: status 1; the timeout's message on stdout, all others on stderr.
struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  std::function<std::vector<Action>(const Request&)> script;
  std::string err;  // expected stderr, or a part of it when partial
  bool partial = false;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class QueryFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(QueryFailure, EndsWithStatusOneOnStderr) {
  const FailureCase& c = GetParam();
  ScriptedEdge edge(c.script);
  const auto o = query(edge, c.args);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  if (c.partial) {
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
  } else {
    EXPECT_EQ(o.err, c.err);
  }
}

const FailureCase kFailureCases[] = {
    // An error after "begin" that no "end" follows fails the call once the
    // wait is over: with the edge's word, on stderr, not as a timeout.
    {"error_reply_without_a_hint", {"--raw", "edges"},
     [](const Request& r) {
       return std::vector<Action>{send(reply(r.tag, "begin")), send(reply(r.tag, "row")),
                                  send(reply(r.tag, "error", {{"error", "busy"}}))};
     },
     "Error: busy\n"},
    {"type_out_of_place", {"stats"},
     [](const Request& r) {
       return std::vector<Action>{send(reply(r.tag, "begin")), send(reply(r.tag, "event"))};
     },
     "Unknown data type event from edge\n"},
    {"table_command_given_a_subscription", {"edges"},
     [](const Request& r) { return std::vector<Action>{send(reply(r.tag, "subscribe"))}; },
     "subscription", true},
    {"help_row_without_help", {"help"},
     [](const Request& r) { return answer(r.tag, {json{{"cmd", "x"}}}); },
     "help row without \"help\"", true},
    {"subscription_without_rows", {"--sub", "peer"},
     [](const Request& r) { return answer(r.tag, {}); },
     "Could not subscribe\n"},
    {"port_beyond_the_udp_range", {"-t", "70000", "edges"},
     [](const Request& r) { return answer(r.tag, {}); }, "70000", true},
    {"negative_port", {"-t", "-1", "edges"},
     [](const Request& r) { return answer(r.tag, {}); }, "-1", true},
    // Named as typed, not as the largest integer it saturated to.
    {"port_past_any_integer", {"-t", "99999999999999999999", "edges"},
     [](const Request& r) { return answer(r.tag, {}); },
     "port 99999999999999999999 is not a UDP port number (1 to 65535)\n"},
    // 0 is no port to send to: refused before anything goes out.
    {"port_zero", {"-t", "0", "edges"},
     [](const Request& r) { return answer(r.tag, {}); },
     "port 0 is not a UDP port number (1 to 65535)\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Query, TimeoutMessageGoesToStdout) {
  ScriptedEdge edge([](const Request&) { return std::vector<Action>{}; });
  const auto o = query(edge, {"edges"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "");
  ASSERT_FALSE(o.out.empty());
  EXPECT_EQ(o.out.back(), '\n');
  EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << "one line: " << o.out;
  EXPECT_NE(o.out.find(" 127.0.0.1:" + std::to_string(edge.port()) + "\n"), std::string::npos)
      << "names where it waited: " << o.out;
}

TEST(Query, NothingListeningIsASocketFailure) {
  int port;
  {
    ScriptedEdge gone([](const Request&) { return std::vector<Action>{}; });
    port = gone.port();
  }
  const auto o = testing_support::run(cli_test::kQuery, {"-t", std::to_string(port), "edges"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  // Where it asked and the system's reason, then what to try.
  const std::string first = "cannot reach the edge on 127.0.0.1:" + std::to_string(port) + ": ";
  EXPECT_EQ(o.err.rfind(first, 0), 0u) << o.err;
  EXPECT_NE(o.err.find("refused"), std::string::npos) << o.err;
  const std::size_t second = o.err.find('\n') + 1;
  EXPECT_EQ(o.err.substr(second),
            "The edge may not be running, or it may listen on another management port "
            "(give that port with -t PORT).\n");
}

// Under the failures a user can put right, a second line names what to
// give, in every kind of run: for a refused key, where the refused one came
// from. The edge's other words get no line, however like "badauth" they
// read, and are shown escaped.
TEST(Query, FailuresAUserCanPutRightNameTheOption) {
  static char fromEnv[] = "TOLVEXA_KEY=from-env";
  static char empty[] = "TOLVEXA_KEY=";
  const std::string missing =
      "The edge asks for its management password: give it with -k KEY or in the environment "
      "variable TOLVEXA_KEY.\n";
  const std::string refusedOption = "The edge refused the management password given with -k.\n";
  const std::string refusedEnvironment =
      "The edge refused the management password in the environment variable TOLVEXA_KEY.\n";
  const std::string unreachable =
      "The edge may not be running, or it may listen on another management port "
      "(give that port with -t PORT).\n";
  const struct {
    const char* name;
    char* environment;
    std::vector<std::string> args;
    const char* word;   // the edge's error word; nullptr: nothing listens
    std::string first;  // stderr's first line (for nothing listening, its start)
    std::string hint;   // the rest of stderr
  } cases[] = {
      {"missing key", empty, {"edges"}, "badauth", "Error: badauth", missing},
      {"missing key, metrics", empty, {"--prometheus"}, "badauth", "Error: badauth", missing},
      {"refused key from -k", empty, {"-k", "wrong", "--raw", "edges"}, "badauth",
       "Error: badauth", refusedOption},
      {"refused key from the environment", fromEnv, {"stats"}, "badauth", "Error: badauth",
       refusedEnvironment},
      {"-k over the environment", fromEnv, {"-k", "wrong", "--prometheus"}, "badauth",
       "Error: badauth", refusedOption},
      {"unreachable port", empty, {"edges"}, nullptr, "cannot reach the edge on 127.0.0.1:",
       unreachable},
      {"unreachable port, metrics", empty, {"--prometheus"}, nullptr,
       "cannot reach the edge on 127.0.0.1:", unreachable},
      {"another word", empty, {"-k", "pw", "edges"}, "badauthority", "Error: badauthority", ""},
      {"a word with control characters", empty, {"edges"}, "bad\x1b[2Jauth",
       "Error: bad\\u001b[2Jauth", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    putenv(c.environment);
    testing_support::Outcome o;
    if (c.word) {
      const std::string word = c.word;
      ScriptedEdge edge([word](const Request& r) {
        return std::vector<Action>{send(reply(r.tag, "error", {{"error", word}}))};
      });
      o = query(edge, c.args);
    } else {
      int port;
      {
        ScriptedEdge gone([](const Request&) { return std::vector<Action>{}; });
        port = gone.port();
      }
      std::vector<std::string> args = {"-t", std::to_string(port)};
      args.insert(args.end(), c.args.begin(), c.args.end());
      o = testing_support::run(cli_test::kQuery, args);
    }
    EXPECT_EQ(o.status, 1);
    const std::size_t lineEnd = o.err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << o.err;
    if (c.word) {
      EXPECT_EQ(o.err.substr(0, lineEnd), c.first);
    } else {
      EXPECT_EQ(o.err.rfind(c.first, 0), 0u) << o.err;
    }
    EXPECT_EQ(o.err.substr(lineEnd + 1), c.hint);
  }
  putenv(empty);
}

// Subscriptions print each event as JSON; they end only by a failure (here
// a datagram that is no event), keeping what was printed.
struct SubscriptionCase {
  const char* name;
  std::vector<json> accept_rows;  // empty: a "subscribe" reply
};

void PrintTo(const SubscriptionCase& c, std::ostream* os) { *os << c.name; }

class QuerySubscription : public ::testing::TestWithParam<SubscriptionCase> {};

TEST_P(QuerySubscription, PrintsEventsUntilAFailure) {
  const auto& c = GetParam();
  ScriptedEdge edge([&c](const Request& r) {
    std::vector<Action> acts =
        c.accept_rows.empty() ? std::vector<Action>{send(reply(r.tag, "subscribe"))} : answer(r.tag, c.accept_rows);
    acts.push_back(pause(50));
    acts.push_back(send(reply(r.tag, "event", {{"desc", "é𝄞"}, {"n", 1}})));
    acts.push_back(send(reply("77", "event", {{"n", 2.5}})));
    acts.push_back(send(reply(r.tag, "row", {{"n", 3}})));
    return acts;
  });
  const auto o = query(edge, {"--sub", "peer", "--orderby", "x"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "{\n    \"desc\": \"\\u00e9\\ud834\\udd1e\", \n    \"n\": 1\n}\n"
            "{\n    \"n\": 2.5\n}\n");
  EXPECT_NE(o.err.find("event"), std::string::npos) << o.err;
  EXPECT_EQ(request_texts(edge), std::vector<std::string>{"s 0 peer"});
}

const SubscriptionCase kSubscriptionCases[] = {
    {"accepted_by_subscribe_reply", {}},
    {"accepted_by_rows_which_are_not_printed", {json{{"peer", "x"}}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuerySubscription, ::testing::ValuesIn(kSubscriptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Usage errors: status 2, usage and error on stderr, nothing sent.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string error;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class QueryUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(QueryUsage, EndsWithStatusTwo) {
  const auto& c = GetParam();
  ScriptedEdge edge(rows_script({}));
  const auto o = query(edge, c.args);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err.rfind("usage: tolvexa-query ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find("tolvexa-query: error: " + c.error + "\n"), std::string::npos) << o.err;
  EXPECT_TRUE(edge.requests().empty());
}

const UsageCase kUsageCases[] = {
    {"missing_cmd", {"-d"}, "the following arguments are required: cmd"},
    {"ambiguous_beginning", {"--r", "edges"}, "ambiguous option '--r' could match --raw, --read"},
    {"unknown_long_option", {"--verbose", "edges"}, "unrecognized option '--verbose'"},
    {"unknown_short_option", {"-x", "edges"}, "unrecognized option '-x'"},
    {"two_request_flags", {"--read", "--write", "x"}, "option --write not allowed with --read"},
    {"port_not_an_integer", {"-t", "56x", "edges"}, "option -t/--mgmtport: invalid integer value '56x'"},
    {"value_missing", {"edges", "--orderby"}, "option --orderby needs a value"},
    {"value_given_to_a_flag", {"--sub=1", "x"}, "option --sub takes no value"},
    // What would change the request's framing is refused before sending.
    {"key_with_a_blank", {"-k", "pw verbose", "--write", "9"},
     "key holds a blank; a key can hold neither blanks nor control characters"},
    {"key_with_a_control_character", {"-k", "pw\x1b", "edges"},
     "key holds the control character \\u001b; a key can hold neither blanks nor control characters"},
    {"argument_with_a_line_break", {"--write", "verbose", "1\n2"},
     "command line holds the control character \\n; a command and its arguments can hold no "
     "control characters"},
    // The edge would take "r 0 " for a request with an empty command.
    {"empty_cmd", {"--raw", ""}, "cmd is empty (try \"help\" for the list of commands)"},
    {"blank_cmd", {"  ", "verbose"}, "cmd is empty (try \"help\" for the list of commands)"},
    {"command_with_the_c1_csi", {"\xc2\x9b" "2J"},
     "command line holds the control character \\u009b; a command and its arguments can hold no "
     "control characters"},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryUsage, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --version is the only long option beginning with "v", so any beginning
// of it will do; it needs no command.
TEST(Query, VersionOnStdout) {
  for (const char* flag : {"--version", "--v", "--vers"}) {
    const auto o = testing_support::run(cli_test::kQuery, {flag});
    EXPECT_EQ(o.status, 0) << flag;
    EXPECT_EQ(o.out, "tolvexa-query " TOLVEXA_VERSION "\n") << flag;
    EXPECT_EQ(o.err, "") << flag;
  }
}

// TOLVEXA_KEY gives the key when -k does not, for every kind of run: a
// command, and the metrics printed or written to a file; children inherit
// it. (putenv is what POSIX and Windows share; it keeps the text, so the
// texts are static. ctest runs these tests with TOLVEXA_KEY empty, which
// counts as unset, and this test leaves it so.)
TEST(Query, KeyFromTheEnvironmentUnlessGivenOnTheCommandLine) {
  static char fromEnv[] = "TOLVEXA_KEY=from-env";
  static char empty[] = "TOLVEXA_KEY=";
  static char blank[] = "TOLVEXA_KEY=pw verbose";
  const std::string file = testing_support::temp_path(".prom");
  const struct {
    const char* name;
    std::vector<std::string> args;  // the run's own words; the key's go first
    const char* cmd;                // of its first request
  } runs[] = {
      {"command", {"stats"}, "stats"},
      {"metrics", {"--prometheus"}, "edges"},
      {"textfile", {"--textfile", file}, "edges"},
  };
  const struct {
    char* environment;
    std::vector<std::string> args;
    const char* options;  // the request's second field; nullptr: usage error
  } keys[] = {
      {fromEnv, {}, "0:1:from-env"},
      {fromEnv, {"-k", "given"}, "0:1:given"},
      {fromEnv, {"--key=given"}, "0:1:given"},
      {fromEnv, {"--k", "given"}, "0:1:given"},
      {fromEnv, {"--key="}, "0:1:"},
      {empty, {}, "0"},
      {empty, {"-k", "given"}, "0:1:given"},
      // A key from the environment is checked as one given with -k.
      {blank, {}, nullptr},
  };
  for (const auto& run : runs) {
    for (const auto& key : keys) {
      std::vector<std::string> args = key.args;
      args.insert(args.end(), run.args.begin(), run.args.end());
      SCOPED_TRACE(std::string(run.name) + " " + key.environment + " " +
                   (args.empty() ? "" : args[0]));
      putenv(key.environment);
      ScriptedEdge edge(rows_script({}));
      const auto o = query(edge, args);
      if (!key.options) {
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find("error: key holds a blank"), std::string::npos) << o.err;
        EXPECT_TRUE(edge.requests().empty());
        continue;
      }
      EXPECT_EQ(o.status, 0) << o.err;
      ASSERT_FALSE(edge.requests().empty());
      EXPECT_EQ(edge.requests()[0].text, std::string("r ") + key.options + " " + run.cmd);
    }
  }
  putenv(empty);
  std::remove(file.c_str());
}

TEST(Query, HelpOptionOnStdout) {
  for (const char* flag : {"-h", "--he"}) {
    const auto o = testing_support::run(cli_test::kQuery, {"edges", flag});
    EXPECT_EQ(o.status, 0) << flag;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.rfind("usage: tolvexa-query ", 0), 0u);
    for (const char* text :
         {"\nQuery the running local quorin edge\n", "Command to run (try \"help\" for list)",
          "Optional args for the command", "Management Port (default=5644)",
          "Password for mgmt commands", "Also show raw internal data",
          "Force cmd to avoid any pretty printing", "Hint to a pretty printer on how to sort",
          "Make a read request (default)", "Make a write request (only to non prettyprinted cmds)",
          "Make a subscribe request", "TOLVEXA_KEY"}) {
      EXPECT_NE(o.out.find(text), std::string::npos) << text;
    }
  }
}

}  // namespace

namespace {

// An edge whose rows keep coming, each within the 1 s wait, holds the tool
// no longer than the 30 s bound of a call: the metrics file then says the
// edge is down, instead of the old file staying in place for ever.
TEST(QuerySimulator, TricklingAnswerEndsAtTheCallBound) {
  testing_support::RunningSim sim({"--endless", "--row-delay-us", "900000"});
  const std::string file = testing_support::temp_path(".prom");
  const auto o = testing_support::run(
      cli_test::kQuery, {"-t", std::to_string(sim.port()), "--textfile", file}, 60000);
  std::ifstream in(file);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::remove(file.c_str());
  EXPECT_FALSE(o.timed_out);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "the edge on 127.0.0.1:" + std::to_string(sim.port()) +
                       " did not finish its answer within 30 s (the limit of one call)\n");
  EXPECT_NE(written.find("\ntolvexa_edge_up 0\n"), std::string::npos) << written;
}

// Against the simulator: its demo peers as a table.
TEST(QuerySimulator, EdgesTableOfTheDemoPeers) {
  testing_support::RunningSim sim({});
  const std::string port = std::to_string(sim.port());

  const auto o = testing_support::run(cli_test::kQuery, {"-t", port, "edges", "--orderby", "desc"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  ASSERT_GE(o.out.size(), 3u);
  EXPECT_EQ(o.out.rfind("mod ip4addr ", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("王伟的笔记本"), std::string::npos) << o.out;
  // A header, a line per demo peer, and the empty line that ends the output.
  EXPECT_GT(std::count(o.out.begin(), o.out.end(), '\n'), 3);
  EXPECT_EQ(o.out.substr(o.out.size() - 3), " \n\n");
}

}  // namespace
