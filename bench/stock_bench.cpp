// A 10,000-row burst on a stock Linux system, whose receive buffer limit
// (net.core.rmem_max, 212992 bytes) holds only a few hundred datagrams.
// Each run is a fresh `tolvexa-query --raw edges`, its buffer request capped
// by the libstock_rmem.so shim as such a system caps it. A run brings every
// row, fails loudly, or passes a short list for the peer list: silent, which
// must never happen. Side by side, interleaved in one run: the same tool
// with the buffer it asks for, and the floor, a bare receive loop under the
// same cap, which cannot tell what it lost.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "floor_fetch.h"
#include "running_sim.h"

namespace {

constexpr int kRows = 10000;
constexpr int kRuns = 20;
constexpr int kStockRmemMax = 212992;

struct Tally {
  explicit Tally(const char* n) : name(n) {}
  const char* name;
  int complete = 0;
  int loud = 0;
  int silent = 0;
  std::vector<int> lost;  // rows lost per run that lost any
};

int median(std::vector<int> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int raw_rows(const std::string& out) {
  int rows = 0;
  for (size_t at = out.find("\n    {"); at != std::string::npos; at = out.find("\n    {", at + 1)) {
    ++rows;
  }
  return rows;
}

// One fresh tool run.
void tool_run(Tally& t, int port, bool stock) {
  std::vector<std::string> args{TOLVEXA_QUERY, "-t", std::to_string(port), "--raw", "edges"};
  if (stock) args.insert(args.begin(), "LD_PRELOAD=" TOLVEXA_STOCK_RMEM);
  const auto r = testing_support::run("/usr/bin/env", args, 60000);
  if (r.status != 0) {
    ++t.loud;
    if (const char* d = std::strstr(r.err.c_str(), "the system dropped ")) {
      t.lost.push_back(std::atoi(d + std::strlen("the system dropped ")));
    }
    return;
  }
  const int rows = raw_rows(r.out);
  if (rows == kRows) {
    ++t.complete;
  } else {
    ++t.silent;
    t.lost.push_back(kRows - rows);
  }
}

void floor_run(Tally& t, int port, int tag) {
  const int rows = bench::floor_fetch(port, tag, kStockRmemMax).rows;
  if (rows == kRows) {
    ++t.complete;
  } else {
    ++t.silent;
    t.lost.push_back(kRows - rows);
  }
}

}  // namespace

int main() {
  testing_support::RunningSim sim({"--peers", std::to_string(kRows)});
  Tally stock("tolvexa-query --raw edges, stock cap");
  Tally asked("tolvexa-query --raw edges, 8 MiB asked");
  Tally floor("floor: bare receive loop, stock cap");
  for (int run = 0; run < kRuns; ++run) {
    tool_run(stock, sim.port(), true);
    tool_run(asked, sim.port(), false);
    floor_run(floor, sim.port(), 500 + run);
  }
  std::printf("stock receive buffer: %d rows back to back, %d fresh runs each, interleaved\n",
              kRows, kRuns);
  std::printf("%-40s %8s %14s %7s %18s\n", "", "complete", "failed loudly", "silent",
              "median rows lost");
  for (const Tally* t : {&stock, &asked}) {
    std::printf("%-40s %8d %14d %7d %18d\n", t->name, t->complete, t->loud, t->silent,
                median(t->lost));
  }
  std::printf("%-40s %8d %14s %7d %18d  (it cannot tell)\n", floor.name, floor.complete, "-",
              floor.silent, median(floor.lost));
  const bool held = stock.silent == 0 && asked.silent == 0;
  std::printf("no short list passed for the peer list: %s\n", held ? "yes" : "NO");
  return held ? 0 : 1;
}
