// tolvexa-query against hostile edges, one scripted edge per row: whatever
// the edge sends, nothing that reaches the terminal steers it, and the
// outcome is the one the row names.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "hostile_edges.h"
#include "query_support.h"

namespace {

using nlohmann::json;
namespace hostile = testing_support::hostile;

struct HostileCase {
  const char* name;
  hostile::Script edge;
  std::vector<std::string> args;
  int status;
  std::string out;  // expected within stdout
  std::string err;  // expected within stderr
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class QueryHostileEdge : public ::testing::TestWithParam<HostileCase> {};

TEST_P(QueryHostileEdge, NothingSteersTheTerminal) {
  const HostileCase& c = GetParam();
  testing_support::ScriptedEdge edge(c.edge);
  const auto o = cli_test::query(edge, c.args);
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
  EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
  EXPECT_EQ(hostile::steering_in(o.out), "") << o.out;
  EXPECT_EQ(hostile::steering_in(o.err), "") << o.err;
}

const json kPlainPeer = {{"mode", "p2p"},
                         {"ip4addr", "10.0.0.2/24"},
                         {"macaddr", "02:00:00:00:00:02"},
                         {"sockaddr", "192.0.2.7:7654"},
                         {"last_seen", 1700000000}};

json peer_named(const std::string& desc) {
  json p = kPlainPeer;
  p["desc"] = desc;
  return p;
}

const std::string shown = hostile::kSteeringShown;

// Supernodes whose times lie at the ends of what JSON numbers hold: "never"
// as -2^63, the largest unsigned integer, fractions past any integer. Sorted
// and written by every output, nothing overflows (the sanitizer build fails
// on any overflow).
const std::vector<json> kExtremeTimes = {
    {{"macaddr", "02:00:00:00:00:01"}, {"uptime", std::numeric_limits<std::int64_t>::min()},
     {"last_seen", std::numeric_limits<std::uint64_t>::max()}, {"current", 1e308}},
    {{"macaddr", "02:00:00:00:00:02"}, {"uptime", 1e308},
     {"last_seen", std::numeric_limits<std::int64_t>::min()}, {"current", 0}},
    {{"macaddr", "02:00:00:00:00:03"}, {"uptime", std::numeric_limits<std::uint64_t>::max()},
     {"last_seen", -1e308}, {"current", -5}},
};

const HostileCase kHostileCases[] = {
    {"error_reply", hostile::error_reply(hostile::kSteering), {"edges"}, 1, "",
     "Error: " + shown + "\n"},
    {"error_within_an_answer", hostile::error_in_answer(hostile::kSteering), {"stats"}, 1, "",
     "Error: " + shown + "\n"},
    {"unknown_type", hostile::type_after_begin(hostile::kSteering), {"stats"}, 1, "",
     "Unknown data type " + shown + " from edge\n"},
    {"event_of_unknown_type", hostile::event_of_type(hostile::kSteering), {"--sub", "peer"}, 1, "",
     shown},
    {"table_cell", hostile::rows({peer_named(hostile::kSteering)}), {"edges"}, 0, " " + shown + " \n",
     ""},
    {"debug_line", hostile::rows({json{{"desc", hostile::kSteering}}}), {"-d", "stats"}, 0,
     "{\"desc\":\"" + shown + "\"}\n", ""},
    {"help_listing", hostile::rows({json{{"cmd", hostile::kSteering}, {"help", hostile::kSteering}}}),
     {"help"}, 0, "\n" + shown + " " + shown + "\n", ""},
    // The decoder's message quotes the start of the datagram: here the C1 CSI
    // and the override inside an unterminated string ...
    {"malformed_datagram", hostile::datagram(hostile::kMalformed), {"stats"}, 1, "",
     hostile::kMalformedShown},
    // ... and here the C1 CSI right after a bad literal.
    {"malformed_datagram_cut_inside_a_character", hostile::datagram("{\"_tag\": t\xc2\x9b}"),
     {"stats"}, 1, "", "t\\u009b}"},
    // Chinese names take two columns a character: the columns after them
    // still line up.
    {"wide_characters_in_a_column",
     hostile::rows({json{{"version", "三点一"}, {"current", 1}, {"macaddr", "02:AA:00:00:00:01"},
                         {"sockaddr", "203.0.113.1:7777"}, {"uptime", 42}},
                    json{{"version", "3.0"}, {"current", 0}, {"macaddr", "02:AA:00:00:00:02"},
                         {"sockaddr", "203.0.113.2:7777"}, {"uptime", 7}}}),
     {"supernodes"}, 0,
     "versio c macaddr           sockaddr         up \n"
     "三点一 1 02:AA:00:00:00:01 203.0.113.1:7777 42 \n"
     "3.0    0 02:AA:00:00:00:02 203.0.113.2:7777  7 \n"
     "\n",
     ""},
    {"extreme_times_in_a_sorted_table", hostile::rows(kExtremeTimes),
     {"supernodes", "--orderby", "last_seen"}, 0,
     "      -5 02:00:00:00:00:03   18446744073709551615 \n"
     "       0 02:00:00:00:00:02                 1e+308 \n"
     "  1e+308 02:00:00:00:00:01   -9223372036854775808 \n",
     ""},
    {"extreme_times_sorted_by_uptime", hostile::rows(kExtremeTimes), {"supernodes", "--orderby", "uptime"},
     0, "02:00:00:00:00:01", ""},
    {"extreme_times_as_json", hostile::rows(kExtremeTimes), {"--raw", "supernodes"}, 0,
     "\"last_seen\": -9223372036854775808", ""},
    {"extreme_times_as_metrics", hostile::rows(kExtremeTimes), {"--prometheus"}, 0,
     "tolvexa_supernode_last_seen_timestamp_seconds{macaddr=\"02:00:00:00:00:02\"} "
     "-9223372036854775808\n"
     "tolvexa_supernode_last_seen_timestamp_seconds{macaddr=\"02:00:00:00:00:03\"} -1e+308\n",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryHostileEdge, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
