// Cost of one refresh of the monitor window against the fetch alone, how it
// grows from 1,000 to 10,000 peers, and whether memory stays flat over many
// refreshes. Runs on the offscreen platform against the simulator on a free
// port. Figures are medians of runs interleaved with each other, so both
// sides of a ratio see the same machine load.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>

#include "netcat.h"
#include "process_memory.h"
#include "running_sim.h"
#include "ui_statview.h"

namespace {

constexpr int kMemoryPeers = 1000;

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Costs {
  double fetch_ms = 0;
  double refresh_ms = 0;
};

// A refresh as the user feels it: the handler plus the deferred view work
// (layout and paint) that it causes.
void refreshOnce(ui_statview::Window& w, int peers) {
  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  w.updateClientModel();
  std::cerr.rdbuf(old);
  QCoreApplication::processEvents();
  if (!err.str().empty() || w.clientModel->rowCount() != peers) {
    std::fprintf(stderr, "refresh_bench: refresh with %d peers failed: %s", peers,
                 err.str().c_str());
    std::exit(1);
  }
}

struct Samples {
  std::vector<double> fetch, refresh;
  Costs medians() const { return {median(fetch), median(refresh)}; }
};

void measure(ui_statview::Window& w, netcat::JsonUDP& client, int peers, int runs, Samples& s) {
  std::vector<double>& fetch = s.fetch;
  std::vector<double>& refresh = s.refresh;
  for (int i = 0; i < 3; ++i) refreshOnce(w, peers);  // warm caches and the allocator
  for (int i = 0; i < runs; ++i) {
    auto t = std::chrono::steady_clock::now();
    const netcat::CallOutcome out = client.read("edges");
    fetch.push_back(msSince(t));
    if (static_cast<int>(out.rows.size()) != peers) {
      std::fprintf(stderr, "refresh_bench: fetch gave %zu of %d rows\n", out.rows.size(), peers);
      std::exit(1);
    }
    t = std::chrono::steady_clock::now();
    refreshOnce(w, peers);
    refresh.push_back(msSince(t));
  }
}

std::vector<std::string> simArgs(int peers) {
  return {"--port", "0", "--peers", std::to_string(peers)};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  // Each simulator takes a free port; the window's client is aimed at it.
  netcat::JsonUDP client(0);
  ui_statview::Window w(client);
  w.updateTimer->stop();  // refreshes run only when measured
  w.show();

  // A simulator serves one peer count, so the two sizes take turns over
  // several rounds: a change of machine load then reaches both sides of the
  // growth ratio alike.
  Samples smallRuns, largeRuns;
  for (int round = 0; round < 3; ++round) {
    {
      testing_support::RunningSim sim(simArgs(1000));
      client.port = sim.port();
      measure(w, client, 1000, 7, smallRuns);
    }
    {
      testing_support::RunningSim sim(simArgs(10000));
      client.port = sim.port();
      measure(w, client, 10000, 3, largeRuns);
    }
  }
  const Costs small = smallRuns.medians();
  const Costs large = largeRuns.medians();

  long rss30 = 0, rss300 = 0;
  {
    testing_support::RunningSim sim(simArgs(kMemoryPeers));
    client.port = sim.port();
    // A leaked 1,000-peer table is several hundred KiB, so 270 of them
    // would stand far above the 4 MiB allowance.
    for (int i = 0; i < 300; ++i) {
      refreshOnce(w, kMemoryPeers);
      if (i + 1 == 30) rss30 = bench::rss_kib();
    }
    rss300 = bench::rss_kib();
  }

  std::printf("refresh of the monitor window (offscreen, medians; refresh = handler + repaint)\n");
  std::printf("%-8s %12s %14s %10s\n", "peers", "fetch ms", "refresh ms", "ratio");
  std::printf("%-8d %12.2f %14.2f %9.2fx\n", 1000, small.fetch_ms, small.refresh_ms,
              small.refresh_ms / small.fetch_ms);
  std::printf("%-8d %12.2f %14.2f %9.2fx\n", 10000, large.fetch_ms, large.refresh_ms,
              large.refresh_ms / large.fetch_ms);
  std::printf("goal: 10,000 peers refresh within 3x the fetch alone: %.2fx  %s\n",
              large.refresh_ms / large.fetch_ms,
              large.refresh_ms <= 3 * large.fetch_ms ? "met" : "NOT MET");
  const double growth = large.refresh_ms / small.refresh_ms;
  std::printf("goal: 10x the peers costs at most ~10x: %.2fx  %s (the fetch alone grew %.2fx;\n"
              "      the window's own part, refresh minus fetch, grew %.2fx)\n",
              growth, growth <= 11.0 ? "met" : "NOT MET", large.fetch_ms / small.fetch_ms,
              (large.refresh_ms - large.fetch_ms) / (small.refresh_ms - small.fetch_ms));
  std::printf("memory (%d peers): RSS after 30 refreshes %ld KiB, after 300 %ld KiB\n",
              kMemoryPeers, rss30, rss300);
  const long grew = rss300 - rss30;
  std::printf("goal: within 4 MiB after 300 refreshes: %+ld KiB  %s\n", grew,
              grew <= 4096 ? "met" : "NOT MET");
  return 0;
}
