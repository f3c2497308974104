// The edge's answers as Prometheus text, from rows: the families, label
// escaping, hostile values, merged series; and the file replacement that
// --textfile uses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "netcat.h"
#include "netcat/row.h"
#include "prometheus.h"

namespace {

using nlohmann::json;
using netcat::prometheus::Exposition;

// Hands each object of a JSON array to add, decoded as the client decodes
// rows.
template <typename Add>
void each_row(const std::string& array, Add add) {
  // The elements that simdjson hands out live in the parser's memory, so add must finish with each
  // row before each_row returns; a text that is not an array of objects makes value() fail instead
  // of giving rows.
  simdjson::dom::parser parser;
  const simdjson::dom::array rows = parser.parse(array).get_array().value();
  for (simdjson::dom::element row : rows) add(row.get_object().value());
}

// Peers go in before supernodes, and the default "[]" gives no supernode rows at all. The
// Exposition has no edge name, so no sample here carries an edge label.
Exposition exposition_of(const char* peers, const char* supernodes = "[]") {
  Exposition e;
  each_row(peers, [&](const simdjson::dom::object& row) { e.add_peer(row); });
  each_row(supernodes, [&](const simdjson::dom::object& row) { e.add_supernode(row); });
  return e;
}

// The rows are turned into JSON text by nlohmann and parsed again by simdjson, so values built in
// the test reach add_peer by the same decoding path as the literal arrays.
void add_peers(Exposition& e, const std::vector<json>& rows) {
  each_row(json(rows).dump(), [&](const simdjson::dom::object& row) { e.add_peer(row); });
}

// The sample lines of one family: series (name and labels) to value text.
std::map<std::string, std::string> samples(const std::string& text, const std::string& family) {
  // Keyed by the series text, so the comparisons below do not depend on the order in which the
  // lines are written.
  std::map<std::string, std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // HELP and TYPE lines begin with '#', so this prefix test already skips them.
    if (line.compare(0, family.size(), family) != 0) continue;
    if (line.size() > family.size() && line[family.size()] != '{' && line[family.size()] != ' ') {
      continue;  // another family whose name begins with this one's
    }
    // The last blank, not the first: label values may hold spaces, so in
    // `tolvexa_peer_info{desc="a b"} 1` the key is everything before " 1".
    const std::size_t blank = line.rfind(' ');
    // emplace gives false for a key already in the map, so the same series written twice fails the
    // test rather than being lost.
    EXPECT_TRUE(out.emplace(line.substr(0, blank), line.substr(blank + 1)).second)
        << "duplicate series: " << line;
  }
  return out;
}

// Pins the whole text: the family order, HELP and TYPE before each family, and the label order of
// the info series (macaddr first, then the rest, not sorted by name). The second peer's missing
// purgeable changes nothing.
TEST(Prometheus, WritesEveryFamilyWithHelpAndType) {
  const std::string text =
      exposition_of(R"([
        {"desc": "nas", "mode": "p2p", "macaddr": "02:11:32:A4:07:C1", "ip4addr": "10.0.0.2/24",
         "sockaddr": "192.0.2.44:7654", "last_seen": 1765839251, "purgeable": 0},
        {"desc": "pi", "mode": "pSp", "macaddr": "B8:27:EB:4F:90:12", "ip4addr": "10.0.0.23/24",
         "sockaddr": "203.0.113.88:40312", "last_seen": 1765839240}])",
                    R"([{"version": "3.1.1", "current": 1, "macaddr": "02:5A:11:90:3E:01",
                         "sockaddr": "198.51.100.10:7654", "uptime": 5, "last_seen": 1765839250}])")
          .text();
  // Timestamps are written as whole numbers, 1765839251 and not 1.765839251e+09.
  EXPECT_EQ(text,
            "# HELP tolvexa_edge_up Whether the edge answered both \"edges\" and \"supernodes\" "
            "whole (1) or not (0).\n"
            "# TYPE tolvexa_edge_up gauge\n"
            "tolvexa_edge_up 1\n"
            "# HELP tolvexa_peers Peers the edge knows, by communication mode.\n"
            "# TYPE tolvexa_peers gauge\n"
            "tolvexa_peers{mode=\"p2p\"} 1\n"
            "tolvexa_peers{mode=\"pSp\"} 1\n"
            "# HELP tolvexa_peer_last_seen_timestamp_seconds When the edge last heard from the "
            "peer, in seconds since the epoch.\n"
            "# TYPE tolvexa_peer_last_seen_timestamp_seconds gauge\n"
            "tolvexa_peer_last_seen_timestamp_seconds{macaddr=\"02:11:32:A4:07:C1\"} 1765839251\n"
            "tolvexa_peer_last_seen_timestamp_seconds{macaddr=\"B8:27:EB:4F:90:12\"} 1765839240\n"
            "# HELP tolvexa_peer_info The peer's name and addresses, always 1; join on macaddr "
            "for them.\n"
            "# TYPE tolvexa_peer_info gauge\n"
            "tolvexa_peer_info{macaddr=\"02:11:32:A4:07:C1\",desc=\"nas\",ip4addr=\"10.0.0.2/24\","
            "sockaddr=\"192.0.2.44:7654\",mode=\"p2p\"} 1\n"
            "tolvexa_peer_info{macaddr=\"B8:27:EB:4F:90:12\",desc=\"pi\",ip4addr=\"10.0.0.23/24\","
            "sockaddr=\"203.0.113.88:40312\",mode=\"pSp\"} 1\n"
            "# HELP tolvexa_supernodes Supernodes the edge knows.\n"
            "# TYPE tolvexa_supernodes gauge\n"
            "tolvexa_supernodes 1\n"
            "# HELP tolvexa_supernode_info The supernode's address and version, always 1; join "
            "on macaddr for them.\n"
            "# TYPE tolvexa_supernode_info gauge\n"
            "tolvexa_supernode_info{macaddr=\"02:5A:11:90:3E:01\",sockaddr=\"198.51.100.10:7654\","
            "version=\"3.1.1\"} 1\n"
            "# HELP tolvexa_supernode_uptime_seconds How long the supernode has been up, in "
            "seconds.\n"
            "# TYPE tolvexa_supernode_uptime_seconds gauge\n"
            "tolvexa_supernode_uptime_seconds{macaddr=\"02:5A:11:90:3E:01\"} 5\n"
            "# HELP tolvexa_supernode_last_seen_timestamp_seconds When the edge last heard from "
            "the supernode, in seconds since the epoch.\n"
            "# TYPE tolvexa_supernode_last_seen_timestamp_seconds gauge\n"
            "tolvexa_supernode_last_seen_timestamp_seconds{macaddr=\"02:5A:11:90:3E:01\"} "
            "1765839250\n"
            "# HELP tolvexa_supernode_current Whether the edge uses this supernode now (1) or "
            "not (0).\n"
            "# TYPE tolvexa_supernode_current gauge\n"
            "tolvexa_supernode_current{macaddr=\"02:5A:11:90:3E:01\"} 1\n");
}

// Every sample line of a text, without the HELP and TYPE lines.
std::vector<std::string> sample_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    // A line is a comment only when its first character is '#'; every other line counts as a
    // sample.
    if (text[pos] != '#') out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// Each edge name with the label text it must become: the name passes through the same line
// flattening as row texts, so a line feed ends up as `two\\nlines` between the quotes.
TEST(Prometheus, AnEdgeNameLabelsEverySampleFirstEscapedAsTheEdgesTexts) {
  const std::pair<std::string, std::string> cases[] = {
      {"office", "edge=\"office\""},
      {"", "edge=\"\""},
      {"a\"b\\c", "edge=\"a\\\"b\\\\c\""},
      {"two\nlines", "edge=\"two\\\\nlines\""},
      {"rlo\xe2\x80\xaetxt", "edge=\"rlo\\\\u202etxt\""},
      {"王伟", "edge=\"王伟\""},
  };
  for (const auto& [name, label] : cases) {
    Exposition e(name);
    // The second peer has an unlisted mode and no time. That makes 12 samples in all: edge_up,
    // three mode counts, one last_seen, two peer_info, and one sample in each of the five
    // supernode families.
    each_row(R"([{"macaddr": "02:01", "mode": "p2p", "last_seen": 1},
                 {"macaddr": "02:02", "mode": "other"}])",
             [&](const simdjson::dom::object& row) { e.add_peer(row); });
    each_row(R"([{"macaddr": "02:5A", "uptime": 9, "current": 1, "last_seen": 1}])",
             [&](const simdjson::dom::object& row) { e.add_supernode(row); });
    // Even tolvexa_edge_up and tolvexa_supernodes, which have no labels without a name, must carry
    // a brace here, because of the ASSERT below.
    const auto lines = sample_lines(e.text());
    EXPECT_EQ(lines.size(), 12u) << name;
    for (const std::string& line : lines) {
      const std::size_t brace = line.find('{');
      ASSERT_NE(brace, std::string::npos) << line;
      const std::string rest = line.substr(brace + 1);
      // The edge label must come first among the labels, followed by another label or by the
      // closing brace.
      EXPECT_EQ(rest.compare(0, label.size(), label), 0) << line;
      EXPECT_TRUE(rest[label.size()] == ',' || rest[label.size()] == '}') << line;
    }
    // A down edge keeps its edge label on its single sample.
    EXPECT_EQ(sample_lines(Exposition::down(name)),
              std::vector<std::string>{"tolvexa_edge_up{" + label + "} 0"});
  }
}

// Without a name, down() writes the bare edge_up family and its 0, with no braces.
TEST(Prometheus, AnEdgeThatIsDownHasNoOtherSeries) {
  EXPECT_EQ(Exposition::down(),
            "# HELP tolvexa_edge_up Whether the edge answered both \"edges\" and \"supernodes\" "
            "whole (1) or not (0).\n"
            "# TYPE tolvexa_edge_up gauge\n"
            "tolvexa_edge_up 0\n");
}

TEST(Prometheus, EscapesTheThreeCharactersTheFormatNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"a\\b", "a\\\\b"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"two\nlines", "two\\nlines"},
      {"\\\"\n", "\\\\\\\"\\n"},
      {"王伟 \xe2\x80\xae", "王伟 \xe2\x80\xae"},  // anything else untouched
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(netcat::prometheus::escape_label_value(in), out) << in;
  }
}

// A peer whose desc and macaddr are the given JSON value: the label texts
// they get.
struct LabelCase {
  const char* name;
  const char* value;     // JSON value, or nullptr for a row without either
  const char* expected;  // the label value as written, between the quotes
};

// Each case shows how a text or a non-text value from the edge ends up in both label positions.
TEST(Prometheus, LabelValuesAreSafeWhateverTheEdgeSends) {
  const LabelCase cases[] = {
      {"quote and backslash", R"("a\"b\\c")", R"(a\"b\\c)"},
      // one_line() turns a line feed into the text \n, whose backslash the
      // format escapes: the label stays on one line in every dashboard.
      {"line feed", R"("two\nlines")", R"(two\\nlines)"},
      {"NUL", R"("a\u0000b")", R"(a\\u0000b)"},
      {"escape sequence", R"("\u001b]0;owned\u0007")", R"(\\u001b]0;owned\\u0007)"},
      {"bidi override", R"("rlo\u202etxt.exe")", R"(rlo\\u202etxt.exe)"},
      {"line separator", R"("a\u2028b")", R"(a\\u2028b)"},
      {"C1 CSI", R"("\u009b31m")", R"(\\u009b31m)"},
      {"Chinese kept", R"("王伟的笔记本")", R"(王伟的笔记本)"},
      {"number", "42", R"(42)"},
      {"null", "null", R"(null)"},
      {"object", R"({"x": "\""})", R"({\"x\":\"\\\"\"})"},
      {"missing", nullptr, ""},
  };
  for (const auto& c : cases) {
    json row = {{"mode", "p2p"}, {"last_seen", 1}};
    // The chained assignment puts the same value in desc and in macaddr. A row without either gets
    // empty labels, for example macaddr="".
    if (c.value) row["desc"] = row["macaddr"] = json::parse(c.value);
    Exposition e;
    add_peers(e, {row});
    const std::string text = e.text();
    // expected is the text between the quotes: 42 stays 42, null becomes the word null, and an
    // object is dumped compactly before its quotes and backslashes are escaped.
    const std::string mac = std::string("macaddr=\"") + c.expected + "\"";
    EXPECT_EQ(samples(text, "tolvexa_peer_info"),
              (std::map<std::string, std::string>{
                  {"tolvexa_peer_info{" + mac + ",desc=\"" + c.expected +
                       "\",ip4addr=\"\",sockaddr=\"\",mode=\"p2p\"}",
                   "1"}}))
        << c.name;
    // The time series is keyed by the same escaped macaddr as the info series, which is what lets
    // the two be joined.
    EXPECT_EQ(samples(text, "tolvexa_peer_last_seen_timestamp_seconds"),
              (std::map<std::string, std::string>{
                  {"tolvexa_peer_last_seen_timestamp_seconds{" + mac + "}", "1"}}))
        << c.name;
  }
}

// Peer x gets the figure under test and peer y always gets 7. A figure that is not a JSON number
// drops only x's series. Number formatting: 99999999999999999 is read as a double and written as
// 1e+17, and -0.0 is written as -0.
TEST(Prometheus, AFigureThatIsNoNumberLeavesOnlyThatSeriesOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"1765839251", "1765839251"},
      {"0", "0"},
      {"-0.0", "-0"},
      {"1700000000", "1700000000"},  // not 1.7e+09
      {"99999999999999999", "1e+17"},
      {"-5", "-5"},
      {"1.5", "1.5"},
      {"1e300", "1e+300"},
      {"18446744073709551615", "18446744073709551616"},  // the nearest double
      {"1.2345678901234568e+29", "1.2345678901234568e+29"},
      {R"("1765839251")", nullptr},
      {R"("NaN")", nullptr},
      {R"("Infinity")", nullptr},
      {"true", nullptr},
      {"null", nullptr},
      {"[1]", nullptr},
  };
  for (const auto& [number, expected] : cases) {
    Exposition e;
    add_peers(e, {json{{"macaddr", "x"}, {"mode", "p2p"}, {"last_seen", json::parse(number)}},
                  json{{"macaddr", "y"}, {"mode", "p2p"}, {"last_seen", 7}}});
    // The supernode gets the same figure in all three of its number fields, so each of those
    // families follows the same rule as the peer's time.
    each_row(json::array({json{{"macaddr", "s"}, {"uptime", json::parse(number)},
                               {"last_seen", json::parse(number)}, {"current", json::parse(number)}}})
                 .dump(),
             [&](const simdjson::dom::object& row) { e.add_supernode(row); });
    const std::string text = e.text();
    // A null expectation means no series at all for x; an empty map is compared, not a missing
    // key.
    const std::map<std::string, std::string> x =
        expected ? std::map<std::string, std::string>{{"{macaddr=\"x\"}", expected}}
                 : std::map<std::string, std::string>{};
    std::map<std::string, std::string> peers = x;
    peers.emplace("{macaddr=\"y\"}", "7");  // the other peer is always there
    // The family name is stripped from each key, so the peer and supernode maps compare on the
    // label part alone, for example {macaddr="s"}.
    const auto keyed = [&](const char* family) {
      std::map<std::string, std::string> out;
      for (const auto& [series, value] : samples(text, family)) {
        out.emplace(series.substr(std::string(family).size()), value);
      }
      return out;
    };
    EXPECT_EQ(keyed("tolvexa_peer_last_seen_timestamp_seconds"), peers) << number;
    const std::map<std::string, std::string> s =
        expected ? std::map<std::string, std::string>{{"{macaddr=\"s\"}", expected}}
                 : std::map<std::string, std::string>{};
    for (const char* family : {"tolvexa_supernode_uptime_seconds",
                               "tolvexa_supernode_last_seen_timestamp_seconds"}) {
      EXPECT_EQ(keyed(family), s) << family << " " << number;
    }
    // Whether in use: 1 for any number but 0, as the help says.
    const bool zero = expected && json::parse(number) == 0;
    // Worked cases: "0" and "-0.0" compare equal to 0 and give current 0; "1e300" and "-5" give 1.
    // A figure that is not a number gives no current series.
    const std::map<std::string, std::string> current =
        expected ? std::map<std::string, std::string>{{"{macaddr=\"s\"}", zero ? "0" : "1"}}
                 : std::map<std::string, std::string>{};
    EXPECT_EQ(keyed("tolvexa_supernode_current"), current) << number;
    // Counts and info never depend on the figures.
    EXPECT_EQ(samples(text, "tolvexa_peers").at("tolvexa_peers{mode=\"p2p\"}"), "2") << number;
    // Both peer rows keep their info series even when x's time is dropped.
    EXPECT_EQ(samples(text, "tolvexa_peer_info").size(), 2u) << number;
    EXPECT_EQ(samples(text, "tolvexa_supernode_info").size(), 1u) << number;
  }
}

// Trace of 02:01: the times are 100, 300, 200 and 300, so the series is 300. The info comes from
// the second row; the later tie at 300 does not replace it. Rows for 02:02 have no numeric time
// ("soon" is text), so there is no time series and the first row's info is kept.
TEST(Prometheus, RowsThatShareAMacAddressMakeOneSeriesWithTheLatestRowsInfo) {
  // The same peer three times, its address and mode changing; a MAC whose
  // rows have no time keep the first row's info, and a row with a time is
  // later than one without. MACs are told apart by their labels as
  // written: one holding the text \u001b and one holding the character,
  // which one_line() writes alike, make one series (two would be the same
  // series twice); a Cyrillic look-alike stays apart.
  const std::string text = exposition_of(R"([
      {"macaddr": "02:01", "desc": "cam", "mode": "p2p", "sockaddr": "a:1", "last_seen": 100},
      {"macaddr": "02:01", "desc": "cam", "mode": "pSp", "sockaddr": "a:2", "last_seen": 300},
      {"macaddr": "02:01", "desc": "cam", "mode": "p2p", "sockaddr": "a:3", "last_seen": 200},
      {"macaddr": "02:01", "desc": "tie", "mode": "p2p", "sockaddr": "a:4", "last_seen": 300},
      {"macaddr": "02:02", "desc": "first", "mode": "p2p"},
      {"macaddr": "02:02", "desc": "second", "mode": "p2p", "last_seen": "soon"},
      {"macaddr": "02:03", "desc": "untimed", "mode": "p2p"},
      {"macaddr": "02:03", "desc": "timed", "mode": "p2p", "last_seen": 1},
      {"macaddr": "\\u001b", "mode": "p2p", "last_seen": 5},
      {"macaddr": "\u001b", "mode": "p2p", "last_seen": 9},
      {"macaddr": "\u0441\u0430m", "mode": "p2p", "last_seen": 1}])",
                                         R"([
      {"macaddr": "02:5A", "sockaddr": "a:1", "version": "old", "uptime": 70, "last_seen": 50, "current": 0},
      {"macaddr": "02:5A", "sockaddr": "a:2", "version": "new", "uptime": 60, "last_seen": 40, "current": 1},
      {"macaddr": "02:5B", "sockaddr": "b:1", "last_seen": "soon"}])")
                               .text();
  using Series = std::map<std::string, std::string>;
  const std::string esc = "macaddr=\"\\\\u001b\"";
  // The Cyrillic row's letters are kept as raw UTF-8 bytes, so this MAC stays apart from any Latin
  // spelling.
  const std::string cyrillic = "macaddr=\"\xd1\x81\xd0\xb0m\"";
  EXPECT_EQ(samples(text, "tolvexa_peer_last_seen_timestamp_seconds"),
            (Series{{"tolvexa_peer_last_seen_timestamp_seconds{macaddr=\"02:01\"}", "300"},
                    {"tolvexa_peer_last_seen_timestamp_seconds{macaddr=\"02:03\"}", "1"},
                    {"tolvexa_peer_last_seen_timestamp_seconds{" + esc + "}", "9"},
                    {"tolvexa_peer_last_seen_timestamp_seconds{" + cyrillic + "}", "1"}}));
  // The shared tail of every info series whose row has no ip4addr and no sockaddr, in mode p2p.
  const std::string rest = "ip4addr=\"\",sockaddr=\"\",mode=\"p2p\"}";
  EXPECT_EQ(samples(text, "tolvexa_peer_info"),
            (Series{{"tolvexa_peer_info{macaddr=\"02:01\",desc=\"cam\",ip4addr=\"\","
                     "sockaddr=\"a:2\",mode=\"pSp\"}",
                     "1"},
                    {"tolvexa_peer_info{macaddr=\"02:02\",desc=\"first\"," + rest, "1"},
                    {"tolvexa_peer_info{macaddr=\"02:03\",desc=\"timed\"," + rest, "1"},
                    {"tolvexa_peer_info{" + esc + ",desc=\"\"," + rest, "1"},
                    {"tolvexa_peer_info{" + cyrillic + ",desc=\"\"," + rest, "1"}}));
  // Every row still counts as a peer, and every supernode row as one.
  EXPECT_EQ(samples(text, "tolvexa_peers"),
            (Series{{"tolvexa_peers{mode=\"p2p\"}", "10"}, {"tolvexa_peers{mode=\"pSp\"}", "1"}}));
  // Three supernode rows count 3, even though they name only two MACs.
  EXPECT_EQ(samples(text, "tolvexa_supernodes").at("tolvexa_supernodes"), "3");
  // Each figure the largest; the info of the latest row.
  EXPECT_EQ(samples(text, "tolvexa_supernode_info"),
            (Series{{"tolvexa_supernode_info{macaddr=\"02:5A\",sockaddr=\"a:1\",version=\"old\"}", "1"},
                    {"tolvexa_supernode_info{macaddr=\"02:5B\",sockaddr=\"b:1\",version=\"\"}", "1"}}));
  // For 02:5A the uptime is the larger of 70 and 60, and current below is the larger of 0 and 1.
  // The info comes from the row with time 50, even though the row with time 40 is listed later.
  // 02:5B has no numeric figure, so it appears only in the info family.
  EXPECT_EQ(samples(text, "tolvexa_supernode_uptime_seconds"),
            (Series{{"tolvexa_supernode_uptime_seconds{macaddr=\"02:5A\"}", "70"}}));
  EXPECT_EQ(samples(text, "tolvexa_supernode_last_seen_timestamp_seconds"),
            (Series{{"tolvexa_supernode_last_seen_timestamp_seconds{macaddr=\"02:5A\"}", "50"}}));
  EXPECT_EQ(samples(text, "tolvexa_supernode_current"),
            (Series{{"tolvexa_supernode_current{macaddr=\"02:5A\"}", "1"}}));
}

// p2p and pSp are always written first, even at 0. Other modes follow in the order first seen: a
// missing mode becomes "", the number 3 becomes "3", and "P2P" stays apart from "p2p".
TEST(Prometheus, PeersCountInP2pAndPSpAlwaysAndInEveryOtherModeSeen) {
  const struct {
    const char* rows;
    std::vector<std::string> counts;  // the samples in the order written
  } cases[] = {
      {"[]", {"tolvexa_peers{mode=\"p2p\"} 0", "tolvexa_peers{mode=\"pSp\"} 0"}},
      {R"([{"mode": "pSp"}])", {"tolvexa_peers{mode=\"p2p\"} 0", "tolvexa_peers{mode=\"pSp\"} 1"}},
      {R"([{"desc": "a"}, {"mode": "pSp"}, {"mode": 3}, {"mode": "P2P"}, {"mode": "pSp"}])",
       {"tolvexa_peers{mode=\"p2p\"} 0", "tolvexa_peers{mode=\"pSp\"} 2", "tolvexa_peers{mode=\"\"} 1",
        "tolvexa_peers{mode=\"3\"} 1", "tolvexa_peers{mode=\"P2P\"} 1"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> counts;
    for (const auto& line : sample_lines(exposition_of(c.rows).text())) {
      if (line.rfind("tolvexa_peers{", 0) == 0) counts.push_back(line);
    }
    EXPECT_EQ(counts, c.counts) << c.rows;
  }
  // A read asked again starts the counts again, the two modes still there.
  Exposition e;
  // The "other" mode and both rows must vanish with clear_peers.
  add_peers(e, {json{{"mode", "p2p"}}, json{{"mode", "other"}}});
  e.clear_peers();
  add_peers(e, {json{{"mode", "p2p"}, {"macaddr", "02:01"}}});
  const std::string text = e.text();
  // After clearing, only the new row counts; pSp reappears at 0 and the "other" mode is gone.
  EXPECT_EQ(samples(text, "tolvexa_peers"),
            (std::map<std::string, std::string>{{"tolvexa_peers{mode=\"p2p\"}", "1"},
                                                {"tolvexa_peers{mode=\"pSp\"}", "0"}}));
  EXPECT_EQ(samples(text, "tolvexa_peer_info").size(), 1u);
}

}  // namespace
