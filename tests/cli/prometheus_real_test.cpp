// tolvexa-query's metrics read by the real Prometheus tools: promtool's
// checker, node_exporter's textfile collector and a Prometheus server, each
// run on free ports of 127.0.0.1 and stopped when its test ends, passed or
// failed (a Child kills its process when it goes); and the systemd units
// that run it for node_exporter.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "netcat.h"
#include "running_sim.h"

namespace {

using nlohmann::json;
using testing_support::Child;
using testing_support::RunningSim;
namespace fs = std::filesystem;

const std::string kQuery = TOLVEXA_QUERY_PATH;

// A folder of the temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() : path_(testing_support::temp_path(".d")) { fs::create_directory(path_); }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string content_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
  return n;
}

testing_support::Outcome metrics_of(int edge_port, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args = {"-t", std::to_string(edge_port), "--prometheus"};
  args.insert(args.end(), more.begin(), more.end());
  return testing_support::run(kQuery, args, 30000);
}

// promtool's verdict on a text: its whole output, empty when it has no
// complaint at all.
std::string promtool_check(const std::string& text) {
  TempDir dir;
  const std::string path = dir.path() + "/metrics.prom";
  write_file(path, text);
  const auto o = testing_support::run(
      "/bin/sh", {"-c", std::string("exec '") + TOLVEXA_PROMTOOL + "' check metrics < '" + path + "'"},
      30000);
  if (o.status != 0 && o.out.empty() && o.err.empty()) return "promtool ended with " + std::to_string(o.status);
  return o.out + o.err;
}

// A TCP port of 127.0.0.1 that nothing listens on now.
int free_tcp_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    throw std::runtime_error("no free TCP port");
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

// The body of an HTTP GET of 127.0.0.1:port, when the answer is 200 within
// 5 s.
std::optional<std::string> http_get(int port, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return std::nullopt;
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
      char buf[65536];
      ssize_t n;
      while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  const std::size_t body = answer.find("\r\n\r\n");
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.compare(9, 3, "200") != 0 || body == std::string::npos) {
    return std::nullopt;
  }
  return answer.substr(body + 4);
}

// Asks until seen() holds for an answer, at most timeout_ms; the last
// answer (empty when none came).
std::string poll_http(int port, const std::string& target, const std::function<bool(const std::string&)>& seen,
                      int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string last;
  for (;;) {
    if (auto body = http_get(port, target)) {
      last = *body;
      if (seen(last)) return last;
    }
    if (std::chrono::steady_clock::now() > deadline) return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// Rows no honest edge sends, each in a label or where a number belongs.
// Most have a MAC address of their own, so that their texts reach the info
// series; the rows without one make one series together.
const char kHostileRows[] = R"([
  {"desc": "quote \" and backslash \\", "mode": "p2p", "macaddr": "02:00:00:00:00:01",
   "ip4addr": "10.0.0.2/24", "sockaddr": "192.0.2.1:1", "last_seen": 1700000000},
  {"desc": "two\nlines\r\nand\ttab", "mode": "p2p\n", "macaddr": "a\"b", "last_seen": 1700000001},
  {"desc": "rlo\u202etxt.exe \u2066isolate\u2069 \u200fmark", "mode": "pSp", "macaddr": "02:03",
   "last_seen": 1700000002},
  {"desc": "nul\u0000byte \u001b[2J\u0007 \u009b31m \u2028 \u2029 \u007f",
   "macaddr": "\u001b[2J\u202e", "last_seen": 1700000003},
  {"desc": "look-alike", "mode": "p2p", "macaddr": "02:0A", "sockaddr": "192.0.2.1:1",
   "last_seen": 1700000004, "purgeable": 0},
  {"desc": "look-alike", "mode": "pSp", "macaddr": "02:0A", "sockaddr": "192.0.2.1:2",
   "last_seen": 1700000009, "purgeable": 1},
  {"desc": "escape as text", "mode": "p2p", "macaddr": "\\u001b", "last_seen": 5},
  {"desc": "escape", "mode": "p2p", "macaddr": "\u001b", "last_seen": 6},
  {"desc": "l\u043eok-\u0430like", "mode": "p2p", "macaddr": "02:0\u0410", "last_seen": 1700000005},
  {},
  {"desc": "only a desc"},
  {"desc": "text time", "macaddr": "02:12", "last_seen": "1700000000"},
  {"desc": "nan time", "macaddr": "02:13", "last_seen": "NaN"},
  {"desc": "inf time", "macaddr": "02:14", "last_seen": "+Inf"},
  {"desc": "negative", "macaddr": "02:15", "last_seen": -1},
  {"desc": "fraction", "macaddr": "02:16", "last_seen": 1700000000.25},
  {"desc": "huge", "macaddr": "02:17", "last_seen": 1e300},
  {"desc": "largest integer", "macaddr": "02:18", "last_seen": 18446744073709551615},
  {"desc": "true time", "macaddr": "02:19", "last_seen": true},
  {"desc": 42, "mode": null, "macaddr": {"x": "}"}, "ip4addr": ["\""], "last_seen": 1},
  {"desc": "# HELP tolvexa_edge_up x\ntolvexa_edge_up 0\n", "macaddr": "02:21", "last_seen": 2},
  {"desc": "LONG", "macaddr": "02:22", "last_seen": 3}
])";
constexpr int kHostileRowCount = 22;

// A Prometheus server on server_port, scraping the exporter on
// exporter_port every second under the job name given; its configuration
// and data live in dir.
Child prometheus_server(const TempDir& dir, const std::string& job, int exporter_port,
                        int server_port) {
  const std::string config = dir.path() + "/prometheus.yml";
  write_file(config,
             "global:\n"
             "  scrape_interval: 1s\n"
             "  scrape_timeout: 1s\n"
             "  evaluation_interval: 1s\n"
             "scrape_configs:\n"
             "  - job_name: " + job + "\n"
             "    static_configs:\n"
             "      - targets: ['127.0.0.1:" + std::to_string(exporter_port) + "']\n");
  return Child(TOLVEXA_PROMETHEUS,
               {"--config.file=" + config, "--storage.tsdb.path=" + dir.path() + "/data",
                "--web.listen-address=127.0.0.1:" + std::to_string(server_port)});
}

std::string hostile_rows_file(const TempDir& dir) {
  std::string rows = kHostileRows;
  // A desc as long as a datagram allows, of a character that escapes long.
  std::string quotes;
  for (int i = 0; i < 300; ++i) quotes += "\\\"";
  rows.replace(rows.find("\"LONG\""), 6, "\"" + quotes + "\"");
  const std::string path = dir.path() + "/hostile.json";
  write_file(path, rows);
  return path;
}

struct CheckCase {
  const char* name;
  std::vector<std::string> sim_args;  // "ROWS" stands for the hostile rows file
  int peers;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class PromtoolCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PromtoolCheck, FindsNothingToComplainAbout) {
  const auto& c = GetParam();
  TempDir dir;
  std::vector<std::string> args = c.sim_args;
  for (auto& a : args) {
    if (a == "ROWS") a = hostile_rows_file(dir);
  }
  RunningSim sim(args);
  const auto o = metrics_of(sim.port());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(promtool_check(o.out), "");
  // Every row counts as a peer; the sim knows two supernodes.
  std::size_t peers = 0;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("tolvexa_peers{", 0) == 0) peers += std::stoul(line.substr(line.rfind(' ') + 1));
  }
  EXPECT_EQ(peers, static_cast<std::size_t>(c.peers));
  EXPECT_TRUE(has(o.out, "\ntolvexa_supernodes 2\n"));
}

const CheckCase kCheckCases[] = {
    {"demo", {}, 12},
    {"no_peers", {"--peers", "0"}, 0},
    {"ten_thousand_peers", {"--peers", "10000"}, 10000},
    {"hostile_rows", {"--rows-file", "ROWS"}, kHostileRowCount},
};

INSTANTIATE_TEST_SUITE_P(Cases, PromtoolCheck, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PromtoolCheck, AcceptsTheTextOfAnEdgeThatIsDown) {
  int port;
  {
    RunningSim gone({});
    port = gone.port();
  }
  const auto o = metrics_of(port);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(promtool_check(o.out), "");
}

// node_exporter with the textfile collector alone, on a folder that
// --textfile writes into; then a Prometheus server scraping it every
// second.
TEST(PrometheusServers, ReadTheFileThatTextfileWrites) {
  TempDir dir;
  const std::string textfiles = dir.path() + "/textfile";
  fs::create_directory(textfiles);
  const std::string file = textfiles + "/tolvexa.prom";
  RunningSim sim({});
  const std::string edge_port = std::to_string(sim.port());
  const auto written = testing_support::run(kQuery, {"-t", edge_port, "--textfile", file}, 30000);
  ASSERT_EQ(written.status, 0) << written.err;

  const int exporter_port = free_tcp_port();
  Child exporter(TOLVEXA_NODE_EXPORTER,
                 {"--collector.disable-defaults", "--collector.textfile",
                  "--collector.textfile.directory=" + textfiles,
                  "--web.listen-address=127.0.0.1:" + std::to_string(exporter_port)});
  const auto read_by_exporter = [&] {
    return poll_http(exporter_port, "/metrics",
                     [](const std::string& m) { return has(m, "node_textfile_scrape_error "); }, 20000);
  };
  std::string metrics = read_by_exporter();
  ASSERT_TRUE(has(metrics, "node_textfile_scrape_error ")) << exporter.err();
  EXPECT_TRUE(has(metrics, "\nnode_textfile_scrape_error 0\n")) << exporter.err() << metrics;
  for (const char* family :
       {"tolvexa_edge_up", "tolvexa_peers", "tolvexa_peer_last_seen_timestamp_seconds", "tolvexa_peer_info",
        "tolvexa_supernodes", "tolvexa_supernode_info", "tolvexa_supernode_uptime_seconds",
        "tolvexa_supernode_last_seen_timestamp_seconds", "tolvexa_supernode_current"}) {
    EXPECT_TRUE(has(metrics, std::string("\n# TYPE ") + family + " gauge\n")) << family;
  }
  EXPECT_TRUE(has(metrics, "\ntolvexa_edge_up 1\n"));
  EXPECT_TRUE(has(metrics, "desc=\"王伟的笔记本\""));

  const int server_port = free_tcp_port();
  Child server = prometheus_server(dir, "edge", exporter_port, server_port);
  const auto sum_of_peers = [](const std::string& body) -> std::string {
    try {
      const json answer = json::parse(body);
      const json& result = answer.at("data").at("result");
      return result.empty() ? "" : result.at(0).at("value").at(1).get<std::string>();
    } catch (const json::exception&) {
      return "";
    }
  };
  const std::string body = poll_http(
      server_port, "/api/v1/query?query=sum%28tolvexa_peers%29",
      [&](const std::string& b) { return !sum_of_peers(b).empty(); }, 60000);
  EXPECT_EQ(sum_of_peers(body), "12") << body << server.err();

  // Hostile rows, written over the file, never make it unreadable.
  RunningSim hostile({"--rows-file", hostile_rows_file(dir)});
  const auto rewritten = testing_support::run(
      kQuery, {"-t", std::to_string(hostile.port()), "--textfile", file}, 30000);
  ASSERT_EQ(rewritten.status, 0) << rewritten.err;
  metrics = poll_http(
      exporter_port, "/metrics",
      [](const std::string& m) { return has(m, "desc=\"look-alike\""); }, 20000);
  EXPECT_TRUE(has(metrics, "\nnode_textfile_scrape_error 0\n")) << exporter.err() << metrics;
  EXPECT_TRUE(has(metrics, "\ntolvexa_peers{mode=\"p2p\"} ")) << metrics;
  // node_exporter drops a duplicate series with no more than a line in its
  // log; a peer given twice is one series, with the later time and the
  // later row's info.
  EXPECT_FALSE(has(exporter.err(), "collected before")) << exporter.err();
  // (node_exporter writes the labels in name order)
  EXPECT_TRUE(has(metrics, "\ntolvexa_peer_last_seen_timestamp_seconds{macaddr=\"02:0A\"} 1.700000009e+09\n"))
      << metrics;
  EXPECT_TRUE(has(metrics, "\ntolvexa_peer_info{desc=\"look-alike\",ip4addr=\"\",macaddr=\"02:0A\","
                           "mode=\"pSp\",sockaddr=\"192.0.2.1:2\"} 1\n"))
      << metrics;
  EXPECT_EQ(count_of(metrics, "\ntolvexa_peer_info{"), 19u) << metrics;

  // A dead edge: status 1, and the file says so.
  int dead_port;
  {
    RunningSim gone({});
    dead_port = gone.port();
  }
  const auto dead = testing_support::run(kQuery, {"-t", std::to_string(dead_port), "--textfile", file}, 30000);
  EXPECT_EQ(dead.status, 1);
  EXPECT_TRUE(has(dead.err, "cannot reach the edge")) << dead.err;
  EXPECT_TRUE(has(content_of(file), "\ntolvexa_edge_up 0\n"));
  metrics = poll_http(
      exporter_port, "/metrics", [](const std::string& m) { return has(m, "\ntolvexa_edge_up 0\n"); }, 20000);
  EXPECT_TRUE(has(metrics, "\nnode_textfile_scrape_error 0\n")) << metrics;
  EXPECT_FALSE(has(metrics, "tolvexa_peer_last_seen_timestamp_seconds{")) << metrics;
}

// ---- several edges through the systemd template ----------------------------

// One run of tolvexa-prometheus@INSTANCE.service as systemd would make it,
// in a test folder: the unit's EnvironmentFile= read from etc/ (its
// variables, and nothing else, in the environment: TOLVEXA_KEY unset
// unless the file sets it), its ExecStart= with %i and ${NAME} filled in,
// and the installed paths of the program and the textfile folder replaced
// by the ones under test. The unit's command line holds no quotes.
testing_support::Outcome run_template_unit(const std::string& instance, const std::string& etc,
                                           const std::string& textfiles) {
  const std::string unit = content_of(TOLVEXA_UNIT_DIR "/tolvexa-prometheus@.service");
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  const auto setting = [&](const std::string& key) {
    const std::size_t at = unit.find("\n" + key + "=");
    if (at == std::string::npos) throw std::runtime_error("the unit has no " + key);
    const std::size_t begin = at + key.size() + 2;
    return replaced(unit.substr(begin, unit.find('\n', begin) - begin), "%i", instance);
  };
  std::map<std::string, std::string> environment;
  std::istringstream lines(content_of(replaced(setting("EnvironmentFile"), "/etc/default", etc)));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (!line.empty() && line[0] != '#' && equals != std::string::npos) {
      environment[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  std::vector<std::string> words;
  std::istringstream command(setting("ExecStart"));
  for (std::string word; command >> word;) {
    if (word.size() > 3 && word.compare(0, 2, "${") == 0 && word.back() == '}') {
      word = environment[word.substr(2, word.size() - 3)];
    }
    words.push_back(replaced(word, "/var/lib/prometheus/node-exporter", textfiles));
  }
  EXPECT_EQ(words.at(0), TOLVEXA_INSTALL_BINDIR "/tolvexa-query");
  if (environment.count("TOLVEXA_KEY")) {
    ::setenv("TOLVEXA_KEY", environment["TOLVEXA_KEY"].c_str(), 1);
  } else {
    ::unsetenv("TOLVEXA_KEY");
  }
  auto o = testing_support::run(kQuery, std::vector<std::string>(words.begin() + 1, words.end()), 30000);
  ::setenv("TOLVEXA_KEY", "", 1);  // as ctest runs the tests
  return o;
}

// The result of an instant query as (labels as JSON, value) pairs, sorted;
// empty while Prometheus has none or answers with an error.
std::vector<std::pair<std::string, std::string>> query_result(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> out;
  try {
    const json answer = json::parse(body);
    for (const json& r : answer.at("data").at("result")) {
      out.emplace_back(r.at("metric").dump(), r.at("value").at(1).get<std::string>());
    }
  } catch (const json::exception&) {
    out.clear();
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Percent-encodes a PromQL query for a URL.
std::string url_encoded(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Three edges on one machine, each written by an instance of the template
// unit into one node_exporter's folder: one with a management password
// that the unit takes from its environment file, one with no peers. The
// exporter serves them side by side; Prometheus sums each edge apart, the
// modes without peers count 0, and the README's queries work.
TEST(PrometheusServers, SeveralEdgesThroughTheTemplateUnit) {
  TempDir dir;
  const std::string etc = dir.path() + "/etc";
  const std::string textfiles = dir.path() + "/textfile";
  fs::create_directory(etc);
  fs::create_directory(textfiles);
  RunningSim office({});                                        // 8 p2p, 4 pSp
  RunningSim lab({"--peers", "30", "--key", "s3cret"});         // 24 p2p, 6 pSp
  RunningSim empty({"--peers", "0"});
  write_file(etc + "/tolvexa-prometheus-office",
             "TOLVEXA_MGMTPORT=" + std::to_string(office.port()) + "\n");
  write_file(etc + "/tolvexa-prometheus-lab",
             "# the lab's edge\nTOLVEXA_MGMTPORT=" + std::to_string(lab.port()) + "\nTOLVEXA_KEY=s3cret\n");
  write_file(etc + "/tolvexa-prometheus-empty",
             "TOLVEXA_MGMTPORT=" + std::to_string(empty.port()) + "\n");
  for (const char* instance : {"office", "lab", "empty"}) {
    const auto o = run_template_unit(instance, etc, textfiles);
    ASSERT_EQ(o.status, 0) << instance << ": " << o.err;
    const std::string text = content_of(textfiles + "/tolvexa-" + instance + ".prom");
    EXPECT_TRUE(has(text, std::string("\ntolvexa_edge_up{edge=\"") + instance + "\"} 1\n")) << text;
    EXPECT_EQ(promtool_check(text), "") << instance;
  }
  // Without the key in its file the lab's edge refuses the unit.
  write_file(etc + "/tolvexa-prometheus-lab", "TOLVEXA_MGMTPORT=" + std::to_string(lab.port()) + "\n");
  const auto refused = run_template_unit("lab", etc, dir.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(has(refused.err, "Error: badauth")) << refused.err;
  EXPECT_TRUE(has(content_of(dir.path() + "/tolvexa-lab.prom"), "\ntolvexa_edge_up{edge=\"lab\"} 0\n"));

  const int exporter_port = free_tcp_port();
  Child exporter(TOLVEXA_NODE_EXPORTER,
                 {"--collector.disable-defaults", "--collector.textfile",
                  "--collector.textfile.directory=" + textfiles,
                  "--web.listen-address=127.0.0.1:" + std::to_string(exporter_port)});
  const std::string metrics = poll_http(
      exporter_port, "/metrics", [](const std::string& m) { return has(m, "node_textfile_scrape_error "); },
      20000);
  EXPECT_TRUE(has(metrics, "\nnode_textfile_scrape_error 0\n")) << exporter.err() << metrics;
  EXPECT_EQ(promtool_check(metrics), "");

  const int server_port = free_tcp_port();
  Child server = prometheus_server(dir, "node", exporter_port, server_port);
  using Result = std::vector<std::pair<std::string, std::string>>;
  const auto ask = [&](const std::string& promql) {
    return query_result(poll_http(
        server_port, "/api/v1/query?query=" + url_encoded(promql),
        [](const std::string& b) { return !query_result(b).empty(); }, 60000));
  };
  EXPECT_EQ(ask("sum by (edge) (tolvexa_peers)"),
            (Result{{R"({"edge":"empty"})", "0"}, {R"({"edge":"lab"})", "30"}, {R"({"edge":"office"})", "12"}}))
      << server.err();
  EXPECT_EQ(ask("sum by (edge, mode) (tolvexa_peers)"),
            (Result{{R"({"edge":"empty","mode":"p2p"})", "0"},
                    {R"({"edge":"empty","mode":"pSp"})", "0"},
                    {R"({"edge":"lab","mode":"p2p"})", "24"},
                    {R"({"edge":"lab","mode":"pSp"})", "6"},
                    {R"({"edge":"office","mode":"p2p"})", "8"},
                    {R"({"edge":"office","mode":"pSp"})", "4"}}));
  EXPECT_EQ(ask("count by (edge) (tolvexa_peers == 0)"), (Result{{R"({"edge":"empty"})", "2"}}));
  // The README's join: each peer's age with its name.
  const Result joined = ask(
      "(time() - tolvexa_peer_last_seen_timestamp_seconds)"
      " * on(instance, edge, macaddr) group_left(desc) tolvexa_peer_info");
  std::string labels;
  for (const auto& r : joined) labels += r.first + "\n";
  EXPECT_EQ(joined.size(), 42u) << labels;
  EXPECT_EQ(count_of(labels, R"("desc":")"), 42u) << labels;
  EXPECT_TRUE(has(labels, R"("desc":"王伟的笔记本","edge":"office")")) << labels;
  // The README's alert on a file the timer no longer rewrites finds the
  // three files, none of them stale yet.
  EXPECT_EQ(ask("count(time() - node_textfile_mtime_seconds{file=~\".*tolvexa.*\"} < 60)"),
            (Result{{"{}", "3"}}));
  EXPECT_FALSE(has(exporter.err(), "collected before")) << exporter.err();
}

// A reader polling the file while it is rewritten from a 20,000-peer
// answer sees the whole old text or the whole new one, never a part and
// never no file.
TEST(Textfile, AReaderNeverSeesAPartialFile) {
  constexpr int kPeers = 20000;
  TempDir dir;
  const std::string file = dir.path() + "/tolvexa.prom";
  RunningSim sim({"--peers", std::to_string(kPeers)});
  const std::vector<std::string> args = {"-t", std::to_string(sim.port()), "--textfile", file};
  const auto first = testing_support::run(kQuery, args, 30000);
  ASSERT_EQ(first.status, 0) << first.err;
  // The last family's last line: the end of a whole text.
  const std::string text = content_of(file);
  const std::string end = text.substr(text.rfind('\n', text.size() - 2) + 1);
  ASSERT_EQ(end.rfind("tolvexa_supernode_current{", 0), 0u) << end;

  std::atomic<bool> writing{true};
  std::atomic<int> reads{0};
  std::vector<std::string> faults;
  std::thread reader([&] {
    while (writing) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        faults.push_back("the file was missing");
        continue;
      }
      std::ostringstream s;
      s << in.rdbuf();
      const std::string seen = s.str();
      ++reads;
      if (seen.rfind("# HELP tolvexa_edge_up ", 0) != 0 || seen.size() < end.size() ||
          seen.compare(seen.size() - end.size(), end.size(), end) != 0 ||
          count_of(seen, "\ntolvexa_peer_last_seen_timestamp_seconds{") != kPeers) {
        faults.push_back("a partial file of " + std::to_string(seen.size()) + " bytes");
      }
    }
  });
  for (int i = 0; i < 5; ++i) {
    const auto o = testing_support::run(kQuery, args, 30000);
    EXPECT_EQ(o.status, 0) << o.err;
  }
  writing = false;
  reader.join();
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_GT(reads.load(), 5);
  // Nothing but the file is left in its folder.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"tolvexa.prom"});
}


// ---- the systemd services' time limit -------------------------------------

// The seconds of a unit's TimeoutStartSec= (a span such as "90s", "90" or
// "1min 30s"); nullopt when the unit has none, which leaves a run that
// hangs with no end, and its timer never firing again.
std::optional<long long> timeout_start_seconds(const std::string& unit) {
  const std::size_t at = unit.find("\nTimeoutStartSec=");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t begin = at + 17;
  std::istringstream span(unit.substr(begin, unit.find('\n', begin) - begin));
  long long seconds = 0;
  for (std::string word; span >> word;) {
    std::size_t digits = 0;
    const long long n = std::stoll(word, &digits);
    const std::string suffix = word.substr(digits);
    if (suffix.empty() || suffix == "s" || suffix == "sec") {
      seconds += n;
    } else if (suffix == "min") {
      seconds += 60 * n;
    } else {
      throw std::runtime_error("TimeoutStartSec=: unit '" + suffix + "' not read here");
    }
  }
  return seconds;
}

// A run of either service that hangs anyway is ended, so that the timer
// fires again; one that takes the tool's own bound for both of its
// requests is not, since the tool then writes tolvexa_edge_up 0 itself.
TEST(SystemdUnits, EndARunThatHangsButLeaveTheToolItsOwnBounds) {
  const long long both_requests = 2 * netcat::JsonUDP::kDefaultCallLimitMs / 1000;
  for (const char* name : {"tolvexa-prometheus.service", "tolvexa-prometheus@.service"}) {
    SCOPED_TRACE(name);
    const std::string unit = content_of(std::string(TOLVEXA_UNIT_DIR "/") + name);
    ASSERT_NE(unit.find("\nType=oneshot\n"), std::string::npos);
    const std::optional<long long> timeout = timeout_start_seconds(unit);
    ASSERT_TRUE(timeout.has_value()) << "no TimeoutStartSec=";
    EXPECT_GT(*timeout, both_requests);
  }
}

}  // namespace
