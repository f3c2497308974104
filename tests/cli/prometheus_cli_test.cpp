// tolvexa-query --prometheus and --textfile end to end against a scripted
// edge: the requests, the options beside the older ones, and a failed edge.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "netcat.h"
#include "query_support.h"

namespace {

using cli_test::query;
using cli_test::request_texts;
using nlohmann::json;
using testing_support::Action;
using testing_support::answer;
using testing_support::reply;
using testing_support::Request;
using testing_support::ScriptedEdge;
using testing_support::send;

// The desc holds CJK text, so the peer also exercises non-ASCII label values.
const json kPeer = json::parse(R"({"mode": "p2p", "ip4addr": "10.0.0.2/24",
    "macaddr": "02:00:00:00:00:02", "sockaddr": "192.0.2.7:7654", "desc": "办公室",
    "last_seen": 1700000000})");
const json kSupernode = json::parse(R"({"version": "3.1.1", "current": 1,
    "macaddr": "02:5A:11:90:3E:01", "sockaddr": "198.51.100.10:7654", "last_seen": 1700000001})");

// The sample line is followed by the start of the next family's HELP line. A match therefore
// proves that the sample ends the line and that tolvexa_peer_info comes right after it.
const char kPeerSeries[] =
    "tolvexa_peer_last_seen_timestamp_seconds{macaddr=\"02:00:00:00:00:02\"} 1700000000\n"
    "# HELP tolvexa_peer_info ";

// Answers "edges" with one peer and "supernodes" with one supernode, other
// commands and the one named failing with an "error" reply.
ScriptedEdge::Script edge_script(std::string failing = "") {
  // failing is captured by value. Any cmdline other than "edges" or "supernodes" gets an error
  // reply, and so does the one named failing.
  return [failing](const Request& r) -> std::vector<Action> {
    if (r.cmdline == failing || (r.cmdline != "edges" && r.cmdline != "supernodes")) {
      return {send(reply(r.tag, "error", {{"error", "nope"}}))};
    }
    // Each answer carries a single row: kPeer for "edges", kSupernode for "supernodes".
    return answer(r.tag, {r.cmdline == "edges" ? kPeer : kSupernode});
  };
}

// The file is read in binary, so line ends are compared byte for byte with what was printed.
std::string content_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(QueryPrometheus, ReadsEdgesThenSupernodesAndPrintsTheFamilies) {
  ScriptedEdge edge(edge_script());
  const auto o = query(edge, {"--prometheus"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // The order is checked: "edges" with tag 0 first, then "supernodes" with tag 1.
  EXPECT_EQ(request_texts(edge), (std::vector<std::string>{"r 0 edges", "r 1 supernodes"}));
  // rfind from position 0 tests that the output starts with the HELP line of tolvexa_edge_up.
  EXPECT_EQ(o.out.rfind("# HELP tolvexa_edge_up ", 0), 0u) << o.out;
  EXPECT_TRUE(has(o.out, "\ntolvexa_edge_up 1\n")) << o.out;
  EXPECT_TRUE(has(o.out, kPeerSeries)) << o.out;
  EXPECT_TRUE(has(o.out, "\ntolvexa_supernodes 1\n")) << o.out;
  // No empty line after the text: the exposition format has none.
  EXPECT_EQ(o.out.substr(o.out.size() - 2), "1\n");
}

TEST(QueryPrometheus, TextfileWritesTheSameTextAndPrintsNothing) {
  ScriptedEdge edge(edge_script());
  const std::string path = testing_support::temp_path(".prom");
  // The printed run on the same edge supplies the text the file must match byte for byte.
  const auto printed = query(edge, {"-k", "pw", "--prometheus"});
  const auto o = query(edge, {"-k", "pw", "--textfile", path});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out + o.err, "");
  EXPECT_EQ(content_of(path), printed.out);
  // Each run is a fresh client: tags 0 and 1, the key in both.
  EXPECT_EQ(request_texts(edge), (std::vector<std::string>{"r 0:1:pw edges", "r 1:1:pw supernodes",
                                                           "r 0:1:pw edges", "r 1:1:pw supernodes"}));
  // The temporary file is removed so that runs do not leave files behind.
  std::remove(path.c_str());
}

// A failed edge: status 1, the message on stderr, and the text still
// written, with tolvexa_edge_up 0 and nothing else.
struct DownCase {
  const char* name;
  // It decides what the edge sends for each request; an empty list of actions leaves the edge
  // silent.
  ScriptedEdge::Script script;
  std::string message;  // a part of stderr
};

void PrintTo(const DownCase& c, std::ostream* os) { *os << c.name; }

class QueryPrometheusDown : public ::testing::TestWithParam<DownCase> {};

TEST_P(QueryPrometheusDown, SaysTheEdgeIsDown) {
  const auto& c = GetParam();
  ScriptedEdge edge(c.script);
  const std::string path = testing_support::temp_path(".prom");
  {
    // A stale "up" value is written first, so the test proves that a failed run replaces the file
    // rather than leaving old figures in it.
    std::ofstream stale(path);
    stale << "tolvexa_edge_up 1\n";
  }
  const auto printed = query(edge, {"--prometheus"});
  const auto written = query(edge, {"--textfile", path});
  // Both the printing run and the file-writing run must fail with status 1 and name the cause on
  // stderr.
  for (const auto* o : {&printed, &written}) {
    EXPECT_EQ(o->status, 1);
    EXPECT_TRUE(has(o->err, c.message)) << o->err;
  }
  const std::string down =
      "# HELP tolvexa_edge_up Whether the edge answered both \"edges\" and \"supernodes\" whole "
      "(1) or not (0).\n# TYPE tolvexa_edge_up gauge\ntolvexa_edge_up 0\n";
  EXPECT_EQ(printed.out, down);  // a timeout's message too goes to stderr
  // With --textfile nothing reaches stdout, even when the edge is down; the text goes only to the
  // file.
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(content_of(path), down);
  // The edge's name labels it.
  const auto named = query(edge, {"--prometheus", "--edge-name", "office"});
  EXPECT_EQ(named.status, 1);
  EXPECT_TRUE(has(named.out, "\ntolvexa_edge_up{edge=\"office\"} 0\n")) << named.out;
  std::remove(path.c_str());
}

// Two error replies, a silent edge that leads to a timeout, and a subscription reply where rows
// were asked for.
const DownCase kDownCases[] = {
    {"error_for_edges", edge_script("edges"), "Error: nope"},
    {"error_for_supernodes", edge_script("supernodes"), "Error: nope"},
    {"silent", [](const Request&) { return std::vector<Action>{}; }, "timed out"},
    {"subscription_instead_of_rows",
     [](const Request& r) { return std::vector<Action>{send(reply(r.tag, "subscribe"))}; },
     "with a subscription instead of rows"},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryPrometheusDown, ::testing::ValuesIn(kDownCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QueryPrometheus, HelpShowsBothOptions) {
  // Run without an edge, because --help sends no request.
  const auto o = testing_support::run(cli_test::kQuery, {"--help"});
  EXPECT_EQ(o.status, 0);
  for (const char* text : {"(--prometheus | --textfile FILE)",
                           "\n  --prometheus          Print the edge's figures as Prometheus metrics",
                           "\n  --textfile FILE       Write them to FILE atomically (implies "
                           "--prometheus)\n",
                           "[--edge-name NAME]",
                           "\n  --edge-name NAME      Add the label edge=\"NAME\" to every metric\n"}) {
    EXPECT_TRUE(has(o.out, text)) << text << "\n" << o.out;
  }
}

TEST(QueryPrometheus, AFileThatCannotBeWrittenIsAFailure) {
  ScriptedEdge edge(edge_script());
  // The directory "missing" is not created, so opening the file fails. The message must quote the
  // path, and stdout must stay empty.
  const std::string path = testing_support::temp_path("") + "/missing/tolvexa.prom";
  const auto o = query(edge, {"--textfile", path});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(has(o.err, "cannot write '" + path + "': ")) << o.err;
}

// The new options abbreviate like the others, and every beginning that
// worked before means what it meant.
struct SpellingCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string part;  // of stdout for status 0, of stderr otherwise
  std::string first_request = "";  // when not empty
};

void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }

class QueryPrometheusSpelling : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(QueryPrometheusSpelling, ParsesAsBefore) {
  const auto& c = GetParam();
  ScriptedEdge edge(edge_script());
  // FILE stands for a file of the temporary folder.
  const std::string file = testing_support::temp_path(".prom");
  std::vector<std::string> args = c.args;
  for (auto& a : args) {
    // Only the first "FILE" in each argument is replaced, which is enough for both "--te FILE" and
    // "--textf=FILE".
    if (const auto at = a.find("FILE"); at != std::string::npos) a.replace(at, 4, file);
  }
  const auto o = query(edge, args);
  // The file is removed before the checks, so a failed assertion cannot leave it behind.
  std::remove(file.c_str());
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_TRUE(has(c.status == 0 ? o.out : o.err, c.part)) << o.out << o.err;
  if (!c.first_request.empty()) {
    // ASSERT stops the test before requests()[0] is read from an empty list.
    ASSERT_FALSE(edge.requests().empty());
    EXPECT_EQ(edge.requests()[0].text, c.first_request);
  }
  // Status 2 marks a usage error: nothing may be printed and no request may reach the edge.
  if (c.status == 2) {
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(edge.requests().empty());
  }
}

// "s_is_sub" and "w_is_write" fail with "Error: nope" because the script answers the cmdline "x"
// with an error. Their first request text shows the request kind and tag 0.
const SpellingCase kSpellingCases[] = {
    {"p_is_prometheus", {"--p"}, 0, "tolvexa_edge_up 1"},
    {"prom_is_prometheus", {"--prom", "-d"}, 0, "tolvexa_edge_up 1"},
    {"read_is_allowed", {"--prometheus", "--read"}, 0, "tolvexa_edge_up 1"},
    {"te_is_textfile", {"--te", "FILE"}, 0, ""},
    {"textf_equals_is_textfile", {"--textf=FILE"}, 0, ""},
    {"m_is_mgmtport", {"--p", "--m", "1"}, 1, ""},  // port 1 is not the edge's
    {"o_is_orderby", {"supernodes", "--o", "current"}, 0, "3.1.1"},
    {"s_is_sub", {"--s", "x"}, 1, "Error: nope", "s 0 x"},
    {"w_is_write", {"--w", "x"}, 1, "Error: nope", "w 0 x"},
    {"d_is_debug", {"--d", "edges"}, 0, "\"last_seen\":1700000000"},
    {"k_is_key", {"--k", "pw", "--prometheus"}, 0, "tolvexa_edge_up 1"},
    {"r_is_still_ambiguous", {"--r", "edges"}, 2, "ambiguous option '--r' could match --raw, --read"},
    {"t_is_no_textfile", {"--t", "5645", "--prometheus"}, 2,
     "option '--t' is ambiguous: the port is -t PORT (--mgmtport), the metrics file --textfile FILE "
     "(at least --te)"},
    {"t_equals_is_no_textfile", {"--t=5645", "edges"}, 2, "option '--t' is ambiguous"},
    {"t_last_is_no_textfile", {"edges", "--t"}, 2, "option '--t' is ambiguous"},
    {"cmd_beside_prometheus", {"--prometheus", "edges"}, 2,
     "tolvexa-query: error: --prometheus takes no cmd, but 'edges' was given"},
    {"cmd_beside_textfile", {"--textfile", "x.prom", "help", "me"}, 2,
     "--prometheus takes no cmd, but 'help' was given"},
    {"raw_beside_prometheus", {"--raw", "--prometheus"}, 2,
     "option --raw not allowed with --prometheus"},
    {"sub_beside_prometheus", {"--prometheus", "--sub"}, 2,
     "option --sub not allowed with --prometheus"},
    {"orderby_beside_prometheus", {"--prometheus", "--orderby", "desc"}, 2,
     "option --orderby not allowed with --prometheus"},
    {"textfile_needs_a_value", {"--textfile"}, 2, "option --textfile needs a value"},
    {"textfile_needs_a_name", {"--textfile", ""}, 2,
     "option --textfile needs a file name, not an empty one"},
    {"edge_name_labels_every_sample", {"--prometheus", "--edge-name", "office"}, 0,
     "\ntolvexa_peers{edge=\"office\",mode=\"p2p\"} 1\ntolvexa_peers{edge=\"office\",mode=\"pSp\"} 0\n"},
    {"e_is_edge_name", {"--e=a\"b", "--p"}, 0, "tolvexa_supernodes{edge=\"a\\\"b\"} 1"},
    {"edge_name_needs_the_metrics", {"--edge-name", "office", "edges"}, 2,
     "option --edge-name needs --prometheus or --textfile"},
    {"edge_name_needs_a_value", {"--prometheus", "--edge-name"}, 2,
     "option --edge-name needs a value"},
    {"edge_name_is_never_empty", {"--prometheus", "--edge-name="}, 2,
     "option --edge-name needs a name, not an empty one"},
};

// Each case is named after its name field, so a failure names the spelling that broke.
INSTANTIATE_TEST_SUITE_P(Cases, QueryPrometheusSpelling, ::testing::ValuesIn(kSpellingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
