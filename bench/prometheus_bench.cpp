// The cost of `tolvexa-query --prometheus` (without and with an edge's
// name on every sample) against `tolvexa-query --raw edges` on the same
// answer, side by side in one run; with an older build's tool as well when
// TOLVEXA_BASELINE_QUERY names it (scripts/bench --baseline REV). ReplayEdge replays
// one recording of the simulator's "edges" answer as fast as the socket
// takes it, and a two-row "supernodes" answer for --prometheus's second
// request. The figures are medians of interleaved runs, and the ratio is
// against --raw edges of the same run. A run must bring every row: on a
// busy machine a burst this large can overflow the receive buffer (the
// tool asks again, up to three times, then fails), and such a run is made
// again, up to three times, and counted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "replay_edge.h"
#include "running_sim.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 7;
constexpr int kPeers = 100000;
constexpr double kGoal = 1.5;

struct Method {
  const char* name;
  std::vector<std::string> args;
  std::function<long(const std::string&)> rows_in;
  std::vector<double> ms;
  std::string program = TOLVEXA_QUERY;
};

long raw_rows(const std::string& out) {
  long n = 0;
  for (std::size_t pos = out.find("\n    {"); pos != std::string::npos; pos = out.find("\n    {", pos + 1)) ++n;
  return n;
}

// The sum of the tolvexa_peers samples.
long metric_rows(const std::string& out) {
  long n = 0;
  const std::string family = "\ntolvexa_peers{";
  for (std::size_t pos = out.find(family); pos != std::string::npos; pos = out.find(family, pos + 1)) {
    const std::size_t end = out.find('\n', pos + 1);
    n += std::stol(out.substr(out.rfind(' ', end) + 1, end));
  }
  return n;
}

struct Run {
  long rows = -1;
  double ms = 0;
  std::string failure;
};

Run timed_run(const Method& m) {
  const auto start = Clock::now();
  testing_support::Child child(m.program, m.args);
  child.wait(-1);
  Run r;
  r.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const testing_support::Outcome o = child.finish(0);
  if (o.status == 0) r.rows = m.rows_in(o.out);
  r.failure = o.err;
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  testing_support::RunningSim sim({"--peers", std::to_string(kPeers)});
  // A recording made while the machine is busy can miss datagrams: it must
  // hold every row (and begin and end) to be replayed.
  std::vector<std::string> answer;
  for (int i = 0; i < 5 && answer.size() != kPeers + 2; ++i) answer = bench::record_answer(sim.port());
  if (answer.size() != kPeers + 2) {
    std::printf("the recording of the simulator's answer lost rows five times\n");
    return 1;
  }
  bench::ReplayEdge edge(answer, {{"supernodes", bench::supernodes_answer()}});
  const std::string port = std::to_string(edge.port());
  std::vector<Method> methods = {
      {"tolvexa-query --raw edges", {"-t", port, "--raw", "edges"}, raw_rows, {}},
      {"tolvexa-query --prometheus", {"-t", port, "--prometheus"}, metric_rows, {}},
      {"  --edge-name office", {"-t", port, "--prometheus", "--edge-name", "office"}, metric_rows, {}},
  };
  const char* const baseline = std::getenv("TOLVEXA_BASELINE_QUERY");
  if (baseline != nullptr && *baseline != '\0') {
    methods.push_back({"baseline: --prometheus", {"-t", port, "--prometheus"}, metric_rows, {}, baseline});
  }
  bool all_rows = true;
  int repeats = 0;
  for (int run = 0; run < kRuns + 1; ++run) {
    for (auto& m : methods) {
      Run r = timed_run(m);
      for (int again = 1; again < 3 && r.rows != kPeers; ++again, ++repeats) r = timed_run(m);
      if (r.rows != kPeers) {
        if (!r.failure.empty() && r.failure.back() == '\n') r.failure.pop_back();
        std::printf("  %s: %ld of %d rows arrived: %s\n", m.name, r.rows, kPeers, r.failure.c_str());
        all_rows = false;
      }
      if (run > 0) m.ms.push_back(r.ms);  // the first round warms caches up
    }
  }
  const double raw_ms = median(methods[0].ms);
  std::printf("%d peers (median of %d interleaved runs)\n", kPeers, kRuns);
  std::printf("  %-28s %9.2f ms\n", methods[0].name, raw_ms);
  for (std::size_t i = 1; i < methods.size(); ++i) {
    const double ms = median(methods[i].ms);
    std::printf("  %-28s %9.2f ms %6.2fx --raw edges   goal <= %.1fx: %s\n", methods[i].name, ms,
                ms / raw_ms, kGoal, ms / raw_ms <= kGoal ? "met" : "MISSED");
  }
  std::printf("every row arrived in every run: %s\n", all_rows ? "yes" : "NO");
  if (repeats > 0) std::printf("runs made again after a loss: %d\n", repeats);
  return all_rows ? 0 : 1;
}
