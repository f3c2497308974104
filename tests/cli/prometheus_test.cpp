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
  simdjson::dom::parser parser;
  const simdjson::dom::array rows = parser.parse(array).get_array().value();
  for (simdjson::dom::element row : rows) add(row.get_object().value());
}

Exposition exposition_of(const char* peers, const char* supernodes = "[]") {
  Exposition e;
  each_row(peers, [&](const simdjson::dom::object& row) { e.add_peer(row); });
  each_row(supernodes, [&](const simdjson::dom::object& row) { e.add_supernode(row); });
  return e;
}

void add_peers(Exposition& e, const std::vector<json>& rows) {
  each_row(json(rows).dump(), [&](const simdjson::dom::object& row) { e.add_peer(row); });
}

// The sample lines of one family: series (name and labels) to value text.
std::map<std::string, std::string> samples(const std::string& text, const std::string& family) {
  std::map<std::string, std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.compare(0, family.size(), family) != 0) continue;
    if (line.size() > family.size() && line[family.size()] != '{' && line[family.size()] != ' ') {
      continue;  // another family whose name begins with this one's
    }
    const std::size_t blank = line.rfind(' ');
    EXPECT_TRUE(out.emplace(line.substr(0, blank), line.substr(blank + 1)).second)
        << "duplicate series: " << line;
  }
  return out;
}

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
            "tolvexa_peer_last_seen_timestamp_seconds{desc=\"nas\",macaddr=\"02:11:32:A4:07:C1\","
            "ip4addr=\"10.0.0.2/24\",sockaddr=\"192.0.2.44:7654\",mode=\"p2p\"} 1765839251\n"
            "tolvexa_peer_last_seen_timestamp_seconds{desc=\"pi\",macaddr=\"B8:27:EB:4F:90:12\","
            "ip4addr=\"10.0.0.23/24\",sockaddr=\"203.0.113.88:40312\",mode=\"pSp\"} 1765839240\n"
            "# HELP tolvexa_supernodes Supernodes the edge knows.\n"
            "# TYPE tolvexa_supernodes gauge\n"
            "tolvexa_supernodes 1\n"
            "# HELP tolvexa_supernode_last_seen_timestamp_seconds When the edge last heard from "
            "the supernode, in seconds since the epoch.\n"
            "# TYPE tolvexa_supernode_last_seen_timestamp_seconds gauge\n"
            "tolvexa_supernode_last_seen_timestamp_seconds{macaddr=\"02:5A:11:90:3E:01\","
            "sockaddr=\"198.51.100.10:7654\"} 1765839250\n"
            "# HELP tolvexa_supernode_current Whether the edge uses this supernode now (1) or "
            "not (0).\n"
            "# TYPE tolvexa_supernode_current gauge\n"
            "tolvexa_supernode_current{macaddr=\"02:5A:11:90:3E:01\","
            "sockaddr=\"198.51.100.10:7654\"} 1\n");
}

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

// A peer whose desc is the given JSON value: the label text it gets.
struct LabelCase {
  const char* name;
  const char* desc;      // JSON value, or nullptr for a row without desc
  const char* expected;  // the label as written, between the braces
};

TEST(Prometheus, LabelValuesAreSafeWhateverTheEdgeSends) {
  const LabelCase cases[] = {
      {"quote and backslash", R"("a\"b\\c")", R"(desc="a\"b\\c")"},
      // one_line() turns a line feed into the text \n, whose backslash the
      // format escapes: the label stays on one line in every dashboard.
      {"line feed", R"("two\nlines")", R"(desc="two\\nlines")"},
      {"NUL", R"("a\u0000b")", R"(desc="a\\u0000b")"},
      {"escape sequence", R"("\u001b]0;owned\u0007")", R"(desc="\\u001b]0;owned\\u0007")"},
      {"bidi override", R"("rlo\u202etxt.exe")", R"(desc="rlo\\u202etxt.exe")"},
      {"line separator", R"("a\u2028b")", R"(desc="a\\u2028b")"},
      {"C1 CSI", R"("\u009b31m")", R"(desc="\\u009b31m")"},
      {"Chinese kept", R"("王伟的笔记本")", R"(desc="王伟的笔记本")"},
      {"number", "42", R"(desc="42")"},
      {"null", "null", R"(desc="null")"},
      {"object", R"({"x": "\""})", R"(desc="{\"x\":\"\\\"\"}")"},
      {"missing", nullptr, R"(desc="")"},
  };
  for (const auto& c : cases) {
    json row = {{"mode", "p2p"}, {"last_seen", 1}};
    if (c.desc) row["desc"] = json::parse(c.desc);
    Exposition e;
    add_peers(e, {row});
    const auto s = samples(e.text(), "tolvexa_peer_last_seen_timestamp_seconds");
    ASSERT_EQ(s.size(), 1u) << c.name;
    const std::string expected = std::string("tolvexa_peer_last_seen_timestamp_seconds{") +
                                 c.expected + ",macaddr=\"\",ip4addr=\"\",sockaddr=\"\",mode=\"p2p\"}";
    EXPECT_EQ(s.begin()->first, expected) << c.name;
  }
}

TEST(Prometheus, LastSeenThatIsNoNumberLeavesOnlyThatSeriesOut) {
  const std::pair<const char*, const char*> cases[] = {
      {"1765839251", "1765839251"},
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
  for (const auto& [last_seen, expected] : cases) {
    Exposition e;
    add_peers(e, {json{{"desc", "x"}, {"mode", "p2p"}, {"last_seen", json::parse(last_seen)}},
                  json{{"desc", "y"}, {"mode", "p2p"}, {"last_seen", 7}}});
    const std::string text = e.text();
    const auto s = samples(text, "tolvexa_peer_last_seen_timestamp_seconds");
    const std::string x = "tolvexa_peer_last_seen_timestamp_seconds{desc=\"x\",macaddr=\"\","
                          "ip4addr=\"\",sockaddr=\"\",mode=\"p2p\"}";
    if (expected) {
      ASSERT_EQ(s.count(x), 1u) << last_seen;
      EXPECT_EQ(s.at(x), expected) << last_seen;
    } else {
      EXPECT_EQ(s.count(x), 0u) << last_seen;
    }
    EXPECT_EQ(s.size(), expected ? 2u : 1u) << last_seen;  // the other peer is always there
    EXPECT_EQ(samples(text, "tolvexa_peers").at("tolvexa_peers{mode=\"p2p\"}"), "2") << last_seen;
  }
}

TEST(Prometheus, RowsThatWriteTheSameLabelsMakeOneSeriesWithTheLatestTime) {
  // Look-alikes: the same peer twice (members the labels leave out differ),
  // and a desc holding the text \u001b beside one holding the character,
  // which one_line() writes alike. A Cyrillic look-alike is another series.
  const std::string text = exposition_of(R"([
      {"desc": "cam", "mode": "p2p", "last_seen": 100, "purgeable": 0},
      {"desc": "cam", "mode": "p2p", "last_seen": 300, "purgeable": 1},
      {"desc": "cam", "mode": "p2p", "last_seen": 200},
      {"desc": "\\u001b", "mode": "p2p", "last_seen": 5},
      {"desc": "\u001b", "mode": "p2p", "last_seen": 9},
      {"desc": "\u0441\u0430m", "mode": "p2p", "last_seen": 1}])",
                                         R"([
      {"macaddr": "02:5A", "sockaddr": "a:1", "last_seen": 50, "current": 0},
      {"macaddr": "02:5A", "sockaddr": "a:1", "last_seen": 40, "current": 1},
      {"macaddr": "02:5B", "sockaddr": "b:1", "last_seen": "soon"}])")
                               .text();
  const auto peers = samples(text, "tolvexa_peer_last_seen_timestamp_seconds");
  const std::string tail = ",macaddr=\"\",ip4addr=\"\",sockaddr=\"\",mode=\"p2p\"}";
  EXPECT_EQ(peers, (std::map<std::string, std::string>{
                       {"tolvexa_peer_last_seen_timestamp_seconds{desc=\"cam\"" + tail, "300"},
                       {"tolvexa_peer_last_seen_timestamp_seconds{desc=\"\\\\u001b\"" + tail, "9"},
                       {"tolvexa_peer_last_seen_timestamp_seconds{desc=\"\xd1\x81\xd0\xb0m\"" + tail, "1"},
                   }));
  // Every row still counts as a peer, and every supernode row as one.
  EXPECT_EQ(samples(text, "tolvexa_peers").at("tolvexa_peers{mode=\"p2p\"}"), "6");
  EXPECT_EQ(samples(text, "tolvexa_supernodes").at("tolvexa_supernodes"), "3");
  const std::string a = "{macaddr=\"02:5A\",sockaddr=\"a:1\"}";
  EXPECT_EQ(samples(text, "tolvexa_supernode_last_seen_timestamp_seconds"),
            (std::map<std::string, std::string>{
                {"tolvexa_supernode_last_seen_timestamp_seconds" + a, "50"}}));
  EXPECT_EQ(samples(text, "tolvexa_supernode_current"),
            (std::map<std::string, std::string>{{"tolvexa_supernode_current" + a, "1"}}));
}

TEST(Prometheus, PeersWithoutModeCountUnderAnEmptyMode) {
  const std::string text =
      exposition_of(R"([{"desc": "a"}, {"desc": "b", "mode": "p2p"}, {"mode": 3}])").text();
  EXPECT_EQ(samples(text, "tolvexa_peers"),
            (std::map<std::string, std::string>{{"tolvexa_peers{mode=\"\"}", "1"},
                                                {"tolvexa_peers{mode=\"p2p\"}", "1"},
                                                {"tolvexa_peers{mode=\"3\"}", "1"}}));
  EXPECT_TRUE(samples(text, "tolvexa_peer_last_seen_timestamp_seconds").empty());
}

}  // namespace
