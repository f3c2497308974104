// One refresh's fetch off the UI thread: the request to the edge and the
// building of the table model run on a worker thread, so the window keeps
// painting and taking keys while it waits for the edge.
#pragma once

#include <memory>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QRegExp>
#include <QStandardItemModel>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include "netcat.h"

namespace ui_statview {

class PeerFetch : public QObject {
  Q_OBJECT

 public:
  // What one fetch gave: a model (owned by the UI thread, no parent), or
  // the failure's message.
  struct Result {
    std::unique_ptr<QStandardItemModel> model;
    QString error;
  };

  // client is used by at most one fetch at a time, and never by this
  // object between fetches.
  PeerFetch(netcat::JsonUDP& client, QObject* parent);
  // Waits for a fetch that is out: it ends within the client's receive
  // timeout once the edge goes quiet.
  ~PeerFetch() override;

  // True from start() until take().
  bool busy() const { return busy_; }
  // Starts a fetch unless one is out already; returns whether it started.
  // The model it builds knows the rows that search shows and the ranks of
  // sortColumn.
  bool start(const QRegExp& search, int sortColumn);
  // Blocks until the fetch that is out ends, then hands over its result.
  // Only while busy().
  Result take();
  // Blocks until no fetch uses the client; a result stays for take().
  void wait();

 signals:
  // The fetch that is out has ended; take() now returns at once.
  void ready();

 private:
  void run(const QRegExp& search, int sortColumn);
  void watcherFinished();

  netcat::JsonUDP& client_;
  // The one thread that fetches, kept for the window's life. A fetch never
  // runs on the thread that waits for it (waiting on the future would run
  // a fetch still queued on the waiting thread itself), so a table is
  // always built, and its 60,000 small blocks allocated, off the UI
  // thread. With glibc the blocks then come from that thread's own heap
  // arena, and freeing a replaced table never holds up the UI thread's own
  // allocations.
  QThreadPool thread_;
  // Released by each fetch as it ends; taken back by take().
  QSemaphore finished_;
  bool busy_ = false;
  // Written by the fetch's thread before it releases finished_, read by the
  // UI thread only after acquiring it, which orders the two.
  Result result_;
  QFuture<void> future_;
  QFutureWatcher<void> watcher_;
};

}  // namespace ui_statview
