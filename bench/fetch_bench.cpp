// The cost of fetching the peer list, side by side in one run, from an edge
// that sends as fast as the socket takes it (ReplayEdge replays the
// simulator's answer):
//   floor   a raw receive loop: sends the request and counts datagrams until
//           the "end", decoding nothing
//   read    JsonUDP::read("edges") in this process
//   table   `tolvexa-query edges` as a whole process
//   raw     `tolvexa-query --raw edges` as a whole process (JSON output)
//   sim     the floor against the simulator itself, which builds each answer
//           afresh: for reference, no ratio
//   start   `tolvexa-query --version`: what starting the tool costs, no fetch
//   baseline the same three tool runs of an older build, when
//           TOLVEXA_BASELINE_QUERY names its tolvexa-query (scripts/bench
//           --baseline REV)
// At 1,000 rows start-up weighs most, so the tool's time less its start-up
// is compared with the floor as well. For the tool's runs the fresh pages
// it touched (minor page faults, from the system's count for the ended
// child) are printed too, and at 10,000 rows those beyond --version's.
// Every run must bring every row; the figures are medians of interleaved
// runs, and the ratios are against the floor of the same run.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "floor_fetch.h"
#include "netcat.h"
#include "replay_edge.h"
#include "running_sim.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 9;

// Floor runs made again after a loss (see timed_floor), reported with the
// figures.
int g_floor_repeats = 0;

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

// A method's run: the rows that arrived, the time it took and, for a
// child process, its minor page faults (-1 for a run in this process).
struct Run {
  int rows = -1;
  double ms = 0;
  long faults = -1;
};

struct Method {
  const char* name;
  std::function<Run()> fetch;
  std::vector<double> ms;
  std::vector<double> faults;
};

// The minor page faults of every child waited for so far.
long children_faults() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_minflt;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Run timed(const std::function<int()>& fetch) {
  const auto start = Clock::now();
  const int rows = fetch();
  return {rows, ms_since(start)};
}

// A whole run of the tool, timed from its start to its exit; reading its
// output back from the capture file and counting the rows come after.
Run tool_run(const std::vector<std::string>& args, const std::function<int(const std::string&)>& rows_in,
             const std::string& program = TOLVEXA_QUERY) {
  const long faults_before = children_faults();
  const auto start = Clock::now();
  testing_support::Child child(program, args);
  child.wait(-1);
  const double ms = ms_since(start);
  const testing_support::Outcome r = child.finish(0);
  return {r.status == 0 ? rows_in(r.out) : -1, ms, children_faults() - faults_before};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool measure(int peers) {
  testing_support::RunningSim sim({"--peers", std::to_string(peers)});
  bench::ReplayEdge edge(bench::record_answer(sim.port()));
  const std::string port = std::to_string(edge.port());
  netcat::JsonUDP client(edge.port());
  int tag = 500;
  // A floor that still lost rows, or its "end", counts as a run short of
  // rows, reported with the figures rather than ending the benchmark.
  const auto floor_of = [&](int floor_port) {
    const bench::TimedFloor f = bench::timed_floor(floor_port, tag, peers);
    g_floor_repeats += f.repeats;
    return Run{f.result.ended ? f.result.rows : -1, f.ms};
  };
  std::vector<Method> methods = {
      {"floor (raw receive loop)", [&] { return floor_of(edge.port()); }, {}, {}},
      {"JsonUDP::read in process", [&] {
         return timed([&] { return static_cast<int>(client.read("edges").rows.size()); });
       }, {}, {}},
      {"tolvexa-query edges", [&] {
         // less the header line and the final empty line
         return tool_run({"-t", port, "edges"}, [](const std::string& out) { return lines(out) - 2; });
       }, {}, {}},
      {"tolvexa-query --raw edges", [&] {
         return tool_run({"-t", port, "--raw", "edges"},
                         [](const std::string& out) { return count_lines_starting(out, "    {"); });
       }, {}, {}},
      {"floor against the simulator", [&] { return floor_of(sim.port()); }, {}, {}},
      {"tolvexa-query --version", [&] {
         // starting the tool, no fetch
         return tool_run({"--version"}, [&](const std::string&) { return peers; });
       }, {}, {}},
  };
  // An older build's tool (scripts/bench --baseline), timed in the same
  // rounds as the current one.
  const char* const baseline = std::getenv("TOLVEXA_BASELINE_QUERY");
  if (baseline != nullptr && *baseline != '\0') {
    const std::string old = baseline;
    methods.push_back({"baseline: edges", [&, old] {
                         return tool_run({"-t", port, "edges"},
                                         [](const std::string& out) { return lines(out) - 2; }, old);
                       }, {}, {}});
    methods.push_back({"baseline: --raw edges", [&, old] {
                         return tool_run({"-t", port, "--raw", "edges"}, [](const std::string& out) {
                           return count_lines_starting(out, "    {");
                         }, old);
                       }, {}, {}});
    methods.push_back({"baseline: --version", [&, old] {
                         return tool_run({"--version"}, [&](const std::string&) { return peers; }, old);
                       }, {}, {}});
  }
  bool all_rows = true;
  for (int run = 0; run < kRuns + 1; ++run) {
    for (auto& m : methods) {
      const Run r = m.fetch();
      if (r.rows != peers) {
        std::printf("  %s: %d of %d rows arrived\n", m.name, r.rows, peers);
        all_rows = false;
      }
      if (run > 0) {  // the first round warms caches up
        m.ms.push_back(r.ms);
        if (r.faults >= 0) m.faults.push_back(static_cast<double>(r.faults));
      }
    }
  }
  const double floor_ms = median(methods[0].ms);
  std::vector<double> goals(methods.size(), 0.0);
  if (peers >= 10000) {
    goals[2] = 1.2;  // the table
    goals[3] = 1.3;  // --raw
  }
  std::printf("%d peers (median of %d runs)\n", peers, kRuns);
  for (size_t i = 0; i < methods.size(); ++i) {
    double ms = median(methods[i].ms);
    std::printf("  %-28s %9.2f ms %6.2fx floor", methods[i].name, ms, ms / floor_ms);
    if (goals[i] > 0) {
      std::printf("   goal <= %.1fx: %s", goals[i], ms / floor_ms <= goals[i] ? "met" : "MISSED");
    }
    if (!methods[i].faults.empty()) std::printf("   %.0f page faults", median(methods[i].faults));
    std::printf("\n");
  }
  if (peers >= 10000) {
    // Fresh pages beyond what starting the tool touches.
    const double start_up = median(methods[5].faults);
    for (size_t i : {size_t{2}, size_t{3}}) {
      const double beyond = median(methods[i].faults) - start_up;
      std::printf("  %-28s %9.0f fresh pages beyond --version's   goal <= 400: %s\n",
                  methods[i].name, beyond, beyond <= 400 ? "met" : "MISSED");
    }
  }
  if (peers < 10000) {
    // Start-up is what --version costs; the rest is the fetch and the output.
    const auto less_start_up = [&](size_t i, size_t start, const std::string& name) {
      const double ms = median(methods[i].ms) - median(methods[start].ms);
      std::printf("  %-28s %9.2f ms %6.2fx floor   goal <= 1.5x: %s\n", (name + " less start-up").c_str(),
                  ms, ms / floor_ms, ms / floor_ms <= 1.5 ? "met" : "MISSED");
    };
    less_start_up(2, 5, "edges");
    less_start_up(3, 5, "--raw edges");
    if (methods.size() > 8) {
      less_start_up(6, 8, "baseline: edges");
      less_start_up(7, 8, "baseline: --raw");
    }
  }
  return all_rows;
}

}  // namespace

int main() {
  bool ok = true;
  for (int peers : {1000, 10000}) ok = measure(peers) && ok;
  std::printf("every row arrived in every run: %s\n", ok ? "yes" : "NO");
  if (g_floor_repeats > 0) {
    std::printf("floor runs made again after the bare loop lost datagrams: %d\n", g_floor_repeats);
  }
  return ok ? 0 : 1;
}
