// How long the monitor window's event loop is held at a time while it
// refreshes, against a silent edge and against 10,000 answering peers: the
// refresh as the window's timer runs it (fetched on a worker thread) beside
// the same refresh run on the UI thread, as a direct call does. A probe
// timer due every few milliseconds measures how late the loop serves it;
// the longest delay is the longest time a key or a repaint had to wait.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTimer>

#include "netcat.h"
#include "running_sim.h"
#include "ui_statview.h"

namespace {

constexpr int kProbeMs = 5;
constexpr int kRunMs = 10000;
constexpr double kGoalMs = 50;

struct Hold {
  double longest_ms = 0;
  int refreshes = 0;
};

// Runs the event loop for kRunMs with the window refreshing every 2 s,
// either by its own timer or by direct calls, with search typed in the
// search field, and returns the longest delay of the probe. The window is
// shown and painted before the probe starts.
Hold measure(netcat::JsonUDP& client, bool direct, const QString& search = QString()) {
  ui_statview::Window w(client);
  w.show();
  w.filterPatternLineEdit->setText(search);
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  QTimer directTimer;
  if (direct) {
    w.updateTimer->stop();
    directTimer.setInterval(w.updateTimer->interval());
    QObject::connect(&directTimer, &QTimer::timeout, &w, &ui_statview::Window::updateClientModel);
    directTimer.start();
  }

  Hold hold;
  QElapsedTimer clock;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(kProbeMs);
  qint64 last = 0;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    hold.longest_ms = std::max(hold.longest_ms, (now - last) / 1e6 - kProbeMs);
    last = now;
  });
  QObject::connect(w.clientModel, &QAbstractItemModel::modelReset, [&] { ++hold.refreshes; });

  std::ostringstream err;  // the failure lines of a silent edge
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  QTimer::singleShot(kRunMs, [] { QCoreApplication::quit(); });
  clock.start();
  probe.start();
  QCoreApplication::exec();
  std::cerr.rdbuf(old);
  hold.longest_ms = std::max(hold.longest_ms, 0.0);
  return hold;
}

void report(const char* edge, const Hold& background, const Hold& direct) {
  std::printf("%-28s %14.1f %16.1f %9.1fx\n", edge, background.longest_ms, direct.longest_ms,
              direct.longest_ms / std::max(background.longest_ms, 0.1));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  netcat::JsonUDP client(0);

  Hold silentBackground, silentDirect, peersBackground, peersDirect, searchBackground, searchDirect;
  {
    testing_support::RunningSim sim({"--port", "0", "--silent"});
    client.port = sim.port();
    silentBackground = measure(client, false);
    silentDirect = measure(client, true);
  }
  {
    testing_support::RunningSim sim({"--port", "0", "--peers", "10000"});
    client.port = sim.port();
    peersBackground = measure(client, false);
    peersDirect = measure(client, true);
    // Matches about one peer in ten, in several columns.
    const QString search = QStringLiteral("\\.1\\d?/");
    searchBackground = measure(client, false, search);
    searchDirect = measure(client, true, search);
    if (peersBackground.refreshes == 0 || peersDirect.refreshes == 0) {
      std::fprintf(stderr, "hold_bench: no refresh of 10,000 peers succeeded\n");
      return 1;
    }
  }

  std::printf("longest hold of the window's event loop over %d s (offscreen, refresh every 2 s)\n",
              kRunMs / 1000);
  std::printf("%-28s %14s %16s %10s\n", "edge", "timer's ms", "on UI thread ms", "ratio");
  report("silent", silentBackground, silentDirect);
  report("10,000 peers answering", peersBackground, peersDirect);
  report("the same, a search typed", searchBackground, searchDirect);
  std::printf("goal: at most %.0f ms against a silent edge: %.1f ms  %s\n", kGoalMs,
              silentBackground.longest_ms, silentBackground.longest_ms <= kGoalMs ? "met" : "NOT MET");
  std::printf("      the same at 10,000 peers: %.1f ms  %s\n", peersBackground.longest_ms,
              peersBackground.longest_ms <= kGoalMs ? "met" : "NOT MET");
  return 0;
}
