// The cost of fetching the peer list, side by side in one run:
//   floor   a raw receive loop: sends the request and counts datagrams until
//           the "end", decoding nothing
//   read    JsonUDP::read("edges") in this process
//   table   `tolvexa-query edges` as a whole process
//   raw     `tolvexa-query --raw edges` as a whole process (JSON output)
// Every run must bring every row; the figures are medians of interleaved
// runs, and the ratios are against the floor of the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_process.h"
#include "floor_fetch.h"
#include "netcat.h"
#include "running_sim.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;

// The floor's rows; a floor that lost "end" makes no figure.
int floor_rows(int port, int tag) {
  const bench::FloorResult f = bench::floor_fetch(port, tag, 8 * 1024 * 1024);
  if (!f.ended) throw std::runtime_error("floor: no \"end\" within 1 s");
  return f.rows;
}

int count_lines_starting(const std::string& text, const std::string& prefix) {
  int count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text.compare(pos, prefix.size(), prefix) == 0) ++count;
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return count;
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

struct Method {
  const char* name;
  std::function<int()> fetch;  // returns the rows that arrived
  std::vector<double> ms;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool measure(int peers) {
  testing_support::RunningSim sim({"--peers", std::to_string(peers)});
  const std::string port = std::to_string(sim.port());
  netcat::JsonUDP client(sim.port());
  int tag = 500;
  std::vector<Method> methods = {
      {"floor (raw receive loop)", [&] { return floor_rows(sim.port(), tag++); }, {}},
      {"JsonUDP::read in process", [&] { return static_cast<int>(client.read("edges").rows.size()); }, {}},
      {"tolvexa-query edges", [&] {
         auto r = testing_support::run(TOLVEXA_QUERY, {"-t", port, "edges"}, -1);
         return r.status == 0 ? lines(r.out) - 2 : -1;  // less header and final empty line
       }, {}},
      {"tolvexa-query --raw edges", [&] {
         auto r = testing_support::run(TOLVEXA_QUERY, {"-t", port, "--raw", "edges"}, -1);
         return r.status == 0 ? count_lines_starting(r.out, "    {") : -1;
       }, {}},
  };
  bool all_rows = true;
  for (int run = 0; run < kRuns + 1; ++run) {
    for (auto& m : methods) {
      auto start = Clock::now();
      int rows = m.fetch();
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (rows != peers) {
        std::printf("  %s: %d of %d rows arrived\n", m.name, rows, peers);
        all_rows = false;
      }
      if (run > 0) m.ms.push_back(ms);  // the first round warms caches up
    }
  }
  const double floor_ms = median(methods[0].ms);
  // Starting a process weighs more against the shorter burst.
  const double tool_goal = peers < 10000 ? 2.0 : 1.5;
  const double goals[] = {0.0, 0.0, tool_goal, peers < 10000 ? 0.0 : tool_goal};
  std::printf("%d peers (median of %d runs)\n", peers, kRuns);
  for (size_t i = 0; i < methods.size(); ++i) {
    double ms = median(methods[i].ms);
    std::printf("  %-28s %9.2f ms %6.2fx floor", methods[i].name, ms, ms / floor_ms);
    if (goals[i] > 0) {
      std::printf("   goal <= %.1fx: %s", goals[i], ms / floor_ms <= goals[i] ? "met" : "MISSED");
    }
    std::printf("\n");
  }
  return all_rows;
}

}  // namespace

int main() {
  bool ok = true;
  for (int peers : {1000, 10000}) ok = measure(peers) && ok;
  std::printf("every row arrived in every run: %s\n", ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
