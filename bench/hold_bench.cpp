// How long the monitor window's event loop is held at a time while it
// refreshes, against a silent edge and against 10,000 answering peers: the
// refresh as the window's timer runs it (fetched on a worker thread) beside
// the same refresh run on the UI thread, as a direct call does. Then the
// same while a search is typed at 10,000 and 100,000 peers, matched on
// worker threads beside matched on the UI thread as before. A probe
// timer due every few milliseconds measures how late the loop serves it;
// the longest delay is the longest time a key or a repaint had to wait.
// Last, one key empties the field and every row comes back.
//
// And the refresh of 100,000 peers when 5 % of the rows change from one
// answer to the next, and when all do (the simulator's --change, recorded
// and replayed in turn), from the second refresh on: the first fills the
// table.
//
// Only the window's public face is used, so that scripts/bench --baseline
// builds this file against the build before too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTreeView>
#include <QSortFilterProxyModel>
#include <QTimer>

#include "netcat.h"
#include "replay_edge.h"
#include "running_sim.h"
#include "ui_statview.h"

namespace {

constexpr int kProbeMs = 5;
constexpr int kRunMs = 10000;
constexpr double kGoalMs = 50;
constexpr int kKeyGapMs = 120;  // a quick typist

struct Hold {
  double longest_ms = 0;
  int refreshes = 0;  // ticks of the refresh timer
  int rows = 0;       // shown at the end
};

// The pattern a proxy filters by, whichever way it was given.
QString patternOf(const QSortFilterProxyModel& proxy) {
  const QString p = proxy.filterRegularExpression().pattern();
  return p.isEmpty() ? proxy.filterRegExp().pattern() : p;
}

// Runs the event loop for kRunMs with the window refreshing every 2 s,
// either by its own timer or by direct calls, with search typed in the
// search field, and returns the longest delay of the probe. The window is
// shown and painted before the probe starts; with filledFirst, also filled
// by its first refresh.
Hold measure(netcat::JsonUDP& client, bool direct, const QString& search = QString(),
             bool filledFirst = false) {
  ui_statview::Window w(client);
  w.show();
  w.filterPatternLineEdit->setText(search);
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (filledFirst) {
    settle.start();
    while (w.clientModel->rowCount() == 0 && settle.elapsed() < 30000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    settle.start();
    while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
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
  QObject::connect(direct ? &directTimer : w.updateTimer, &QTimer::timeout, [&] { ++hold.refreshes; });

  std::ostringstream err;  // the failure lines of a silent edge
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  QTimer::singleShot(kRunMs, [] { QCoreApplication::quit(); });
  clock.start();
  probe.start();
  QCoreApplication::exec();
  std::cerr.rdbuf(old);
  hold.longest_ms = std::max(hold.longest_ms, 0.0);
  hold.rows = w.clientModel->rowCount();
  return hold;
}

// Typing into the search field of a window that shows the simulator's
// peers: keys come kKeyGapMs apart; the probe measures the longest hold
// of the event loop from the first key until the rows found show, and the
// time from the last key until they do. onUiThread matches on the UI
// thread, as the window did before its search moved to worker threads:
// the field drives the proxy directly, and the table carries no result of
// its own, so the proxy matches every cell itself.
struct Typing {
  double longest_ms = 0;
  double shown_ms = 0;  // from the last key until the rows found show
  int rows = 0;         // rows found
  // Then one key that empties the field (Ctrl+A, then Backspace), bringing
  // back every row: the longest hold from that key until they all show,
  // and the time until they do.
  double clear_longest_ms = 0;
  double clear_shown_ms = 0;
};

Typing measureTyping(netcat::JsonUDP& client, const QString& text, bool onUiThread) {
  ui_statview::Window w(client);
  w.updateTimer->stop();
  w.show();
  w.updateClientModel();
  QAbstractItemModel* table = w.clientModel->sourceModel();
  if (table == nullptr) return {};
  // On the UI thread: a stock proxy over the window's table, in the view
  // in the window's proxy's place, matches every cell itself.
  QSortFilterProxyModel plain;
  QSortFilterProxyModel* shown = w.clientModel;
  if (onUiThread) {
    plain.setDynamicSortFilter(true);
    plain.setFilterKeyColumn(-1);
    plain.setSourceModel(table);
    plain.sort(w.clientModel->sortColumn(), w.clientModel->sortOrder());
    w.clientView->setModel(&plain);
    shown = &plain;
    QObject::disconnect(w.filterPatternLineEdit, &QLineEdit::textChanged, &w, nullptr);
    QObject::connect(w.filterPatternLineEdit, &QLineEdit::textChanged, &w, [&plain](const QString& t) {
      plain.setFilterRegularExpression(QRegularExpression(t, QRegularExpression::CaseInsensitiveOption));
    });
  }
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

  Typing typing;
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 lastKey = -1;
  qint64 clearKey = -1;
  const int total = table->rowCount();
  const auto clearField = [&] {
    clearKey = clock.nsecsElapsed();
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(w.filterPatternLineEdit, &selectAll);
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(w.filterPatternLineEdit, &backspace);
  };
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(kProbeMs);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    const double held = std::max((now - last) / 1e6 - kProbeMs, 0.0);
    last = now;
    if (clearKey >= 0) {
      typing.clear_longest_ms = std::max(typing.clear_longest_ms, held);
      if (patternOf(*shown).isEmpty() && shown->rowCount() == total) {
        typing.clear_shown_ms = (now - clearKey) / 1e6;
        QCoreApplication::quit();
      }
      return;
    }
    typing.longest_ms = std::max(typing.longest_ms, held);
    if (lastKey >= 0 && typing.shown_ms == 0 && patternOf(*shown) == text) {
      typing.shown_ms = (now - lastKey) / 1e6;
      typing.rows = shown->rowCount();
      QTimer::singleShot(kKeyGapMs, clearField);
    }
  });
  int typed = 0;
  QTimer keys;
  keys.setInterval(kKeyGapMs);
  QObject::connect(&keys, &QTimer::timeout, [&] {
    if (typed + 1 == text.size()) {
      keys.stop();
      lastKey = clock.nsecsElapsed();
    }
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(text[typed++]));
    QApplication::sendEvent(w.filterPatternLineEdit, &press);
  });
  QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
  clock.start();
  probe.start();
  keys.start();
  QCoreApplication::exec();
  w.clientView->setModel(w.clientModel);
  return typing;
}

// One line of a search table: the longest hold and the time until the rows
// show, each beside the same with matching on the UI thread; then the rows
// found, where given.
void reportSearch(const char* peers, double held, double uiHeld, double shown, double uiShown,
                  int found = -1) {
  std::printf("%-16s %14.1f %14.1f %9.1fx %14.1f %14.1f %9.1fx", peers, held, uiHeld,
              uiHeld / std::max(held, 0.1), shown, uiShown, uiShown / std::max(shown, 0.1));
  if (found >= 0) std::printf(" %7d", found);
  std::printf("\n");
}

void reportTyping(const char* peers, const Typing& workers, const Typing& uiThread) {
  reportSearch(peers, workers.longest_ms, uiThread.longest_ms, workers.shown_ms, uiThread.shown_ms,
               workers.rows);
}

void reportClearing(const char* peers, const Typing& workers, const Typing& uiThread) {
  reportSearch(peers, workers.clear_longest_ms, uiThread.clear_longest_ms, workers.clear_shown_ms,
               uiThread.clear_shown_ms);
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

  // HOLD_BENCH_ONLY_CHANGES=1: only the refreshes of changing answers.
  const bool only100k = qEnvironmentVariableIsSet("HOLD_BENCH_ONLY_CHANGES");
  Hold silentBackground, silentDirect, peersBackground, peersDirect, searchBackground, searchDirect;
  // A name's middle, typed key by key; it finds a few rows in ten thousand.
  const QString kTyped = QStringLiteral("top-0001");
  Typing typing10k, typing10kUi, typing100k, typing100kUi;
  if (!only100k) {
    testing_support::RunningSim sim({"--port", "0", "--silent"});
    client.port = sim.port();
    silentBackground = measure(client, false);
    silentDirect = measure(client, true);
  }
  if (!only100k) {
    testing_support::RunningSim sim({"--port", "0", "--peers", "10000"});
    client.port = sim.port();
    peersBackground = measure(client, false);
    peersDirect = measure(client, true);
    // Matches about one peer in ten, in several columns.
    const QString search = QStringLiteral("\\.1\\d?/");
    searchBackground = measure(client, false, search);
    searchDirect = measure(client, true, search);
    if (peersBackground.rows == 0 || peersDirect.rows == 0) {
      std::fprintf(stderr, "hold_bench: no refresh of 10,000 peers succeeded\n");
      return 1;
    }
    typing10k = measureTyping(client, kTyped, false);
    typing10kUi = measureTyping(client, kTyped, true);
  }
  if (!only100k) {
    testing_support::RunningSim sim({"--port", "0", "--peers", "100000"});
    client.port = sim.port();
    typing100k = measureTyping(client, kTyped, false);
    typing100kUi = measureTyping(client, kTyped, true);
  }
  // Answers that differ in 5 % of their rows, and in all, replayed in turn.
  Hold fivePercent, allChanged;
  for (const char* share : {"0.05", "1"}) {
    testing_support::RunningSim sim({"--port", "0", "--peers", "100000", "--change", share});
    bench::ReplayEdge edge(bench::record_answer(sim.port()),
                           {{"supernodes", bench::supernodes_answer()}});
    edge.add_answer(bench::record_answer(sim.port()));
    edge.alternate(true);
    client.port = edge.port();
    (share[0] == '1' ? allChanged : fivePercent) = measure(client, false, QString(), true);
  }

  std::printf("longest hold of the window's event loop over %d s (offscreen, refresh every 2 s)\n",
              kRunMs / 1000);
  std::printf("%-28s %14s %16s %10s\n", "edge", "timer's ms", "on UI thread ms", "ratio");
  report("silent", silentBackground, silentDirect);
  report("10,000 peers answering", peersBackground, peersDirect);
  report("the same, a search typed", searchBackground, searchDirect);
  std::printf("\nrefreshing 100,000 peers by the window's timer, from the second refresh on\n");
  std::printf("%-28s %14s %10s %10s\n", "answers", "longest ms", "ticks", "rows");
  std::printf("%-28s %14.1f %10d %10d\n", "5 % of the rows changed", fivePercent.longest_ms,
              fivePercent.refreshes, fivePercent.rows);
  std::printf("%-28s %14.1f %10d %10d\n", "every row changed", allChanged.longest_ms,
              allChanged.refreshes, allChanged.rows);
  std::printf("goal: at most 16 ms with 5 %% changed, at most 100 ms with all: %.1f / %.1f ms  %s\n",
              fivePercent.longest_ms, allChanged.longest_ms,
              fivePercent.longest_ms <= 16 && allChanged.longest_ms <= 100 ? "met" : "NOT MET");
  std::printf("\ntyping \"%s\" in the search field, a key every %d ms: longest hold of the event\n"
              "loop, and the time from the last key until the rows found show; matched on worker\n"
              "threads, beside matched on the UI thread as before\n",
              kTyped.toUtf8().constData(), kKeyGapMs);
  std::printf("%-16s %14s %14s %10s %14s %14s %10s %7s\n", "peers", "hold ms", "UI-thread ms",
              "ratio", "shown ms", "UI-thread ms", "ratio", "found");
  reportTyping("10,000", typing10k, typing10kUi);
  reportTyping("100,000", typing100k, typing100kUi);
  std::printf("\nthen one key that empties the field (Ctrl+A, Backspace): longest hold, and the\n"
              "time until every row shows\n");
  std::printf("%-16s %14s %14s %10s %14s %14s %10s\n", "peers", "hold ms", "UI-thread ms", "ratio",
              "shown ms", "UI-thread ms", "ratio");
  reportClearing("10,000", typing10k, typing10kUi);
  reportClearing("100,000", typing100k, typing100kUi);
  const double held = std::max({typing10k.longest_ms, typing100k.longest_ms,
                                typing10k.clear_longest_ms, typing100k.clear_longest_ms});
  std::printf("goal: the event loop held at most 50 ms at a time: %.1f ms  %s\n", held,
              held <= kGoalMs ? "met" : "NOT MET");
  std::printf("goal: rows shown within 150 ms at 10,000 and 500 ms at 100,000, and every row within\n"
              "200 ms of clearing: %.1f / %.1f ms to show, %.1f / %.1f ms to clear  %s\n",
              typing10k.shown_ms, typing100k.shown_ms, typing10k.clear_shown_ms,
              typing100k.clear_shown_ms,
              typing10k.shown_ms <= 150 && typing100k.shown_ms <= 500 &&
                      typing10k.clear_shown_ms <= 200 && typing100k.clear_shown_ms <= 200
                  ? "met"
                  : "NOT MET");
  std::printf("goal: at most %.0f ms against a silent edge: %.1f ms  %s\n", kGoalMs,
              silentBackground.longest_ms, silentBackground.longest_ms <= kGoalMs ? "met" : "NOT MET");
  std::printf("      the same at 10,000 peers: %.1f ms  %s\n", peersBackground.longest_ms,
              peersBackground.longest_ms <= kGoalMs ? "met" : "NOT MET");
  return 0;
}
