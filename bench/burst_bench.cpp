// How many rows of a large burst reach the client: with the receive buffer
// the client asks for, and with it limited to 256 KiB (the usual cap of a
// desktop Linux). The simulator sends the rows back to back, as the edge
// does, and so does a stand-in that replays its answer as fast as the
// socket takes it (ReplayEdge); each row is kept as read() keeps it and counted as it arrives, so a
// lost "end" still shows how many rows came.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "netcat/row.h"
#include "netcat.h"
#include "client_hooks.h"
#include "replay_edge.h"
#include "running_sim.h"

namespace {

constexpr int kRows = 10000;
constexpr int kRuns = 5;

struct Result {
  int rows = 0;
  bool complete = false;
};

Result burst(int port, int limit_bytes) {
  netcat::JsonUDP client(port);
  if (limit_bytes > 0) netcat::limit_receive_buffer(client, limit_bytes);
  Result r;
  netcat::Rows rows;
  try {
    // One request: read() would ask again after a loss, and the rows of
    // every attempt would be counted together.
    client._call('r', "edges", [&](const simdjson::dom::object& row) {
      rows.push_back(netcat::to_row(row));
      ++r.rows;
    });
    r.complete = true;
  } catch (const netcat::Failure&) {
  }
  return r;
}

void report(const char* label, int port, int limit_bytes) {
  std::vector<int> rows;
  int complete = 0;
  int granted = 0;
  for (int i = 0; i < kRuns; ++i) {
    Result r = burst(port, limit_bytes);
    rows.push_back(r.rows);
    complete += r.complete && r.rows == kRows;
  }
  {
    netcat::JsonUDP probe(port);
    if (limit_bytes > 0) netcat::limit_receive_buffer(probe, limit_bytes);
    granted = netcat::receive_buffer_bytes(probe);
  }
  std::sort(rows.begin(), rows.end());
  std::printf("%-34s %9d KiB %8d %8d %8d %6d/%d %7.1f%%\n", label, granted / 1024, rows.front(),
              rows[rows.size() / 2], rows.back(), complete, kRuns,
              100.0 * rows[rows.size() / 2] / kRows);
}

}  // namespace

int main() {
  testing_support::RunningSim sim({"--peers", std::to_string(kRows)});
  std::printf("burst: %d rows sent back to back, %d runs each\n", kRows, kRuns);
  std::printf("%-34s %13s %8s %8s %8s %8s %8s\n", "receive buffer", "granted", "min", "median",
              "max", "all rows", "median");
  report("as the client asks (8 MiB)", sim.port(), 0);
  report("limited to 256 KiB", sim.port(), 256 * 1024);
  bench::ReplayEdge fast(bench::record_answer(sim.port()));
  report("socket's pace, as the client asks", fast.port(), 0);
  report("socket's pace, limited to 256 KiB", fast.port(), 256 * 1024);
  return 0;
}
