// Cost of one refresh of the monitor window against the fetch floor (a bare
// receive loop) and the client's fetch alone, how it grows from 1,000 to
// 10,000 peers, and whether memory stays flat over many refreshes. Runs on
// the offscreen platform against an edge that replays the simulator's
// answer as fast as the socket takes it, on a free port. Figures are
// medians of runs interleaved with each other, so every side of a ratio
// sees the same machine load.
//
// Then the CPU the window uses while it refreshes live, as a user runs it:
// its own timer against the simulator (a process of its own, so that only
// the window's work counts) at 1,000, 10,000 and 100,000 peers.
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
#include <QEventLoop>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include "netcat.h"
#include "floor_fetch.h"
#include "process_memory.h"
#include "replay_edge.h"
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
  double floor_ms = 0;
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
  std::vector<double> floor, fetch, refresh;
  int floor_repeats = 0;  // floor runs made again after a loss
  Costs medians() const { return {median(floor), median(fetch), median(refresh)}; }
};

void measure(ui_statview::Window& w, netcat::JsonUDP& client, int peers, int runs, Samples& s) {
  std::vector<double>& fetch = s.fetch;
  std::vector<double>& refresh = s.refresh;
  for (int i = 0; i < 3; ++i) refreshOnce(w, peers);  // warm caches and the allocator
  int tag = 900;
  for (int i = 0; i < runs; ++i) {
    const bench::TimedFloor f = bench::timed_floor(client.port, tag, peers);
    s.floor.push_back(f.ms);
    s.floor_repeats += f.repeats;
    if (!f.whole(peers)) {
      std::fprintf(stderr, "refresh_bench: the floor got %d of %d rows in 3 runs\n", f.result.rows,
                   peers);
      std::exit(1);
    }
    auto t = std::chrono::steady_clock::now();
    netcat::CallOutcome out;
    try {
      out = client.read("edges");
    } catch (const netcat::Failure& e) {
      std::fprintf(stderr, "refresh_bench: fetch failed: %s\n", e.what());
      std::exit(1);
    }
    fetch.push_back(msSince(t));
    if (static_cast<int>(out.rows.size()) != peers) {
      std::fprintf(stderr, "refresh_bench: fetch gave %zu of %d rows\n", out.rows.size(), peers);
      std::exit(1);
    }
    const QPointer<QAbstractItemModel> replaced = w.clientModel->sourceModel();
    t = std::chrono::steady_clock::now();
    refreshOnce(w, peers);
    refresh.push_back(msSince(t));
    // The replaced table is freed on the fetch's thread after the refresh;
    // left running, that would share the machine with the next floor.
    while (!replaced.isNull()) QThread::msleep(1);
  }
}

struct LiveCpu {
  double percent = 0;  // of one core, over the measured span
  double cpuMs = 0;    // used in that span
  int refreshes = 0;   // installed in that span
  int failures = 0;    // reported in that span
  std::string firstFailure;
};

// Runs the event loop for ms and counts what the window's refreshes did.
LiveCpu runLive(ui_statview::Window& w, int ms) {
  LiveCpu live;
  const QMetaObject::Connection installed = QObject::connect(
      w.clientModel, &QAbstractItemModel::modelReset, [&live] { ++live.refreshes; });
  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  const auto wall = std::chrono::steady_clock::now();
  const double cpu = bench::cpu_ms();
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  live.cpuMs = bench::cpu_ms() - cpu;
  live.percent = 100.0 * live.cpuMs / msSince(wall);
  std::cerr.rdbuf(old);
  QObject::disconnect(installed);
  const std::string reported = err.str();
  for (std::size_t at = reported.find("refresh failed"); at != std::string::npos;
       at = reported.find("refresh failed", at + 1)) {
    if (live.failures++ == 0) live.firstFailure = reported.substr(at, reported.find('\n', at) - at);
  }
  return live;
}

// The window's CPU while its own timer refreshes it from a simulator of
// peers: five refresh intervals, measured from the first refresh on.
LiveCpu liveCpu(ui_statview::Window& w, netcat::JsonUDP& client, int peers) {
  testing_support::RunningSim sim({"--peers", std::to_string(peers)});
  client.port = sim.port();
  w.updateTimer->start();
  runLive(w, w.updateTimer->interval() + 500);  // the first refresh: tables grow to size
  const LiveCpu live = runLive(w, 5 * w.updateTimer->interval());
  w.updateTimer->stop();
  // A fetch the timer started ends before its simulator goes.
  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  w.updateClientModel();
  std::cerr.rdbuf(old);
  return live;
}

std::vector<std::string> simArgs(int peers) {
  return {"--port", "0", "--peers", std::to_string(peers)};
}

// The simulator's answer for peers, replayed at the socket's pace.
struct FastEdge {
  explicit FastEdge(int peers)
      : sim(simArgs(peers)),
        edge(bench::record_answer(sim.port()), {{"supernodes", bench::supernodes_answer()}}) {}
  testing_support::RunningSim sim;
  bench::ReplayEdge edge;
};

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
      FastEdge fast(1000);
      client.port = fast.edge.port();
      measure(w, client, 1000, 7, smallRuns);
    }
    {
      FastEdge fast(10000);
      client.port = fast.edge.port();
      measure(w, client, 10000, 3, largeRuns);
    }
  }
  const Costs small = smallRuns.medians();
  const Costs large = largeRuns.medians();

  long rss30 = 0, rss300 = 0;
  {
    FastEdge fast(kMemoryPeers);
    client.port = fast.edge.port();
    // A leaked 1,000-peer table is several hundred KiB, so 270 of them
    // would stand far above the 4 MiB allowance.
    for (int i = 0; i < 300; ++i) {
      refreshOnce(w, kMemoryPeers);
      if (i + 1 == 30) rss30 = bench::rss_kib();
    }
    rss300 = bench::rss_kib();
  }

  const int livePeers[] = {1000, 10000, 100000};
  std::vector<LiveCpu> live;
  for (int peers : livePeers) live.push_back(liveCpu(w, client, peers));

  std::printf("refresh of the monitor window (offscreen, medians; refresh = fetch + model + install\n"
              "+ repaint; floor = a bare receive loop)\n");
  std::printf("%-8s %10s %10s %12s %14s\n", "peers", "floor ms", "fetch ms", "refresh ms", "refresh/floor");
  for (const auto& [peers, c] : {std::pair<int, Costs>{1000, small}, {10000, large}}) {
    std::printf("%-8d %10.2f %10.2f %12.2f %13.2fx\n", peers, c.floor_ms, c.fetch_ms, c.refresh_ms,
                c.refresh_ms / c.floor_ms);
  }
  const double ratio = large.refresh_ms / large.floor_ms;
  std::printf("goal: 10,000 peers refresh within 2.5x the fetch floor: %.2fx  %s\n", ratio,
              ratio <= 2.5 ? "met" : "NOT MET");
  const double growth = large.refresh_ms / small.refresh_ms;
  std::printf("goal: 10x the peers costs at most ~10x: %.2fx  %s (the floor grew %.2fx)\n", growth,
              growth <= 11.0 ? "met" : "NOT MET", large.floor_ms / small.floor_ms);
  std::printf("memory (%d peers): RSS after 30 refreshes %ld KiB, after 300 %ld KiB\n",
              kMemoryPeers, rss30, rss300);
  const long grew = rss300 - rss30;
  std::printf("goal: within 4 MiB after 300 refreshes: %+ld KiB  %s\n", grew,
              grew <= 4096 ? "met" : "NOT MET");
  std::printf("CPU of the window refreshing live (its own %d ms timer, the simulator as edge):\n",
              w.updateTimer->interval());
  std::printf("%-8s %12s %10s %9s %16s\n", "peers", "% of a core", "refreshes", "failures",
              "CPU ms/refresh");
  for (std::size_t i = 0; i < live.size(); ++i) {
    const LiveCpu& l = live[i];
    std::printf("%-8d %11.1f%% %10d %9d %16.0f\n", livePeers[i], l.percent, l.refreshes,
                l.failures, l.refreshes > 0 ? l.cpuMs / l.refreshes : 0.0);
    if (!l.firstFailure.empty()) std::printf("  first failure: %s\n", l.firstFailure.c_str());
  }
  const int repeats = smallRuns.floor_repeats + largeRuns.floor_repeats;
  if (repeats > 0) {
    std::printf("floor runs made again after the bare loop lost datagrams: %d\n", repeats);
  }
  return 0;
}
