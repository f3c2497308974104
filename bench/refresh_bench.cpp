// Cost of one refresh of the monitor window against the fetch floor (a bare
// receive loop) and the client's fetch alone, how it grows from 1,000 to
// 10,000 peers, and whether memory stays flat over many refreshes. Runs on
// the offscreen platform against an edge that replays the simulator's
// answer as fast as the socket takes it, on a free port. Figures are
// medians of runs interleaved with each other, so every side of a ratio
// sees the same machine load.
//
// Then the CPU of one refresh against the CPU of the client's fetch and
// decode alone (JsonUDP::read), at 10,000 and 100,000 peers, when the
// answer is the same as the one before, when 5 % of its rows changed and
// when all did (answers recorded from the simulator's --change and
// replayed in turn); the window's memory beyond an empty window at
// 100,000 peers; and whether memory stays flat over 300 refreshes while
// peers come and go (the simulator's --churn).
//
// Last, the CPU the window uses while it refreshes live, as a user runs it:
// its own timer against the simulator (a process of its own, so that only
// the window's work counts) at 1,000, 10,000 and 100,000 peers.
//
// Only the window's public face is used, so that scripts/bench --baseline
// builds this file against the build before too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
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
// (layout and paint) that it causes. With peers < 0, any number of rows
// will do (rows kept for peers gone, while the table settles).
void refreshOnce(ui_statview::Window& w, int peers) {
  std::ostringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  w.updateClientModel();
  std::cerr.rdbuf(old);
  QCoreApplication::processEvents();
  if (!err.str().empty() || (peers >= 0 && w.clientModel->rowCount() != peers)) {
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
  for (int i = 0; i < 3; ++i) refreshOnce(w, -1);  // warm caches and the allocator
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
    // A table replaced (the build before) is freed on the fetch's thread
    // after the refresh; left running, that would share the machine with
    // the next floor.
    while (w.clientModel->sourceModel() != replaced && !replaced.isNull()) QThread::msleep(1);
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
  // Each tick starts a refresh (the figures show no failures and no tick
  // skipped for a fetch still out at these sizes).
  const QMetaObject::Connection installed = QObject::connect(
      w.updateTimer, &QTimer::timeout, [&live] { ++live.refreshes; });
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
  // The first refreshes: the table grows to size, and the next one takes
  // the marks of the peers new in it away again.
  runLive(w, 2 * w.updateTimer->interval() + 500);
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

// Answers 0, 1 and 2: the simulator's first answer; its second with 5 %
// of the rows changed; a second with every row changed.
struct ChangingEdge {
  explicit ChangingEdge(int peers)
      : fivePercent({"--port", "0", "--peers", std::to_string(peers), "--change", "0.05"}),
        all({"--port", "0", "--peers", std::to_string(peers), "--change", "1"}),
        edge(bench::record_answer(fivePercent.port()), {{"supernodes", bench::supernodes_answer()}}) {
    edge.add_answer(bench::record_answer(fivePercent.port()));
    bench::record_answer(all.port());
    edge.add_answer(bench::record_answer(all.port()));
  }
  testing_support::RunningSim fivePercent, all;
  bench::ReplayEdge edge;
};

// CPU of the process in ms, less what the replaying edge's thread used.
double ownCpuMs(const bench::ReplayEdge& edge) { return bench::cpu_ms() - edge.cpu_ms(); }

struct ChangeCosts {
  double fetch = 0, unchanged = 0, fivePercent = 0, all = 0;  // CPU ms, medians
};

// The CPU of the fetch alone and of refreshes that change nothing, 5 % of
// the rows and every row: each changing refresh goes from answer 0 to
// the other and back, and both directions are counted.
ChangeCosts measureChanges(ui_statview::Window& w, netcat::JsonUDP& client, int peers, int runs) {
  ChangingEdge changing(peers);
  bench::ReplayEdge& edge = changing.edge;
  client.port = edge.port();
  edge.serve_answer(0);
  for (int i = 0; i < 3; ++i) refreshOnce(w, -1);  // the table settles
  std::vector<double> fetch, unchanged, five, all;
  for (int i = 0; i < runs; ++i) {
    edge.serve_answer(0);
    double cpu = ownCpuMs(edge);
    try {
      const netcat::CallOutcome out = client.read("edges");
      if (static_cast<int>(out.rows.size()) != peers) std::exit(1);
    } catch (const netcat::Failure& e) {
      std::fprintf(stderr, "refresh_bench: fetch failed: %s\n", e.what());
      std::exit(1);
    }
    fetch.push_back(ownCpuMs(edge) - cpu);
    cpu = ownCpuMs(edge);
    refreshOnce(w, peers);
    unchanged.push_back(ownCpuMs(edge) - cpu);
    for (const auto& [answer, samples] : {std::pair<int, std::vector<double>*>{1, &five}, {2, &all}}) {
      for (int back : {answer, 0}) {
        edge.serve_answer(static_cast<std::size_t>(back));
        cpu = ownCpuMs(edge);
        refreshOnce(w, peers);
        samples->push_back(ownCpuMs(edge) - cpu);
      }
    }
  }
  return {median(fetch), median(unchanged), median(five), median(all)};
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
  QCoreApplication::processEvents();

  // The window's memory at 100,000 peers beyond the empty window, the
  // recorded answer already in memory.
  constexpr int kLargePeers = 100000;
  long emptyRss = 0, fullRss = 0;
  {
    FastEdge fast(kLargePeers);
    client.port = fast.edge.port();
    QCoreApplication::processEvents();
#ifdef __GLIBC__
    // Both builds' figures start from a heap given back to the system,
    // the recording's buffers included.
    malloc_trim(0);
#endif
    emptyRss = bench::rss_kib();
    for (int i = 0; i < 5; ++i) refreshOnce(w, kLargePeers);
    fullRss = bench::rss_kib();
  }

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

  // Copying 10,000 rows: every row selected, then the Copy key.
  double copyMs = 0;
  {
    FastEdge fast(10000);
    client.port = fast.edge.port();
    for (int i = 0; i < 3; ++i) refreshOnce(w, -1);
    w.clientView->selectAll();
    std::vector<double> copies;
    for (int i = 0; i < 5; ++i) {
      QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
      const auto t = std::chrono::steady_clock::now();
      QApplication::sendEvent(w.clientView, &copy);
      copies.push_back(msSince(t));
    }
    copyMs = median(copies);
    if (QApplication::clipboard()->text().count('\n') != 10000) {
      std::fprintf(stderr, "refresh_bench: the copy did not hold 10,000 rows\n");
      std::exit(1);
    }
    w.clientView->clearSelection();
  }
  // REFRESH_BENCH_QUICK=1: only the memory's and the copy's figures.
  if (qEnvironmentVariableIsSet("REFRESH_BENCH_QUICK")) {
    std::printf("memory of the window at %d peers beyond the empty window: %ld KiB, %.0f bytes a peer\n",
                kLargePeers, fullRss - emptyRss, (fullRss - emptyRss) * 1024.0 / kLargePeers);
    std::printf("copying 10,000 selected rows (the Copy key): %.1f ms\n", copyMs);
    return 0;
  }

  const ChangeCosts changes10k = measureChanges(w, client, 10000, 7);
  const ChangeCosts changes100k = measureChanges(w, client, kLargePeers, 5);

  long rss30 = 0, rss300 = 0;
  {
    // 2 % of the peers replaced by new ones in every answer.
    testing_support::RunningSim churning(
        {"--port", "0", "--peers", std::to_string(kMemoryPeers), "--churn", "0.02"});
    client.port = churning.port();
    // A leaked 1,000-peer table is several hundred KiB, so 270 of them
    // would stand far above the 4 MiB allowance.
    for (int i = 0; i < 300; ++i) {
      refreshOnce(w, -1);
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
  std::printf("\nCPU of one refresh against the fetch and decode alone (JsonUDP::read), medians,\n"
              "ms of CPU of every thread but the replaying edge's\n");
  std::printf("%-8s %9s %11s %9s %11s %9s %11s %9s\n", "peers", "fetch", "unchanged", "ratio",
              "5% changed", "ratio", "all changed", "ratio");
  bool unchangedMet = true, fiveMet = true;
  for (const auto& [peers, c] : {std::pair<int, ChangeCosts>{10000, changes10k}, {kLargePeers, changes100k}}) {
    std::printf("%-8d %9.1f %11.1f %8.2fx %11.1f %8.2fx %11.1f %8.2fx\n", peers, c.fetch, c.unchanged,
                c.unchanged / c.fetch, c.fivePercent, c.fivePercent / c.fetch, c.all, c.all / c.fetch);
    unchangedMet = unchangedMet && c.unchanged <= 1.5 * c.fetch;
    fiveMet = fiveMet && c.fivePercent <= 2.0 * c.fetch;
  }
  std::printf("goal: an unchanged answer at most 1.5x the fetch at 10,000 and 100,000 peers  %s\n",
              unchangedMet ? "met" : "NOT MET");
  std::printf("goal: 5 %% of the rows changed at most 2x the fetch  %s\n", fiveMet ? "met" : "NOT MET");
  const double perPeer = (fullRss - emptyRss) * 1024.0 / kLargePeers;
  std::printf("copying 10,000 selected rows (the Copy key): %.1f ms\n", copyMs);
  std::printf("memory of the window at %d peers beyond the empty window: %ld KiB, %.0f bytes a peer\n",
              kLargePeers, fullRss - emptyRss, perPeer);
  std::printf("goal: at most 600 bytes a peer: %.0f  %s\n", perPeer, perPeer <= 600 ? "met" : "NOT MET");
  std::printf("memory (%d peers, 2 %% replaced in every answer): RSS after 30 refreshes %ld KiB, after 300 %ld KiB\n",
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
