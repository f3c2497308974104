// The window's fetch: one thread of its own reads the edge's peer list and
// builds the table model from it, so the window keeps painting and taking
// keys while it waits for the edge. That thread is the only user of the
// client, one fetch at a time, and the fetch out can be cancelled.
#pragma once

#include <atomic>
#include <exception>
#include <future>
#include <memory>

#include <QObject>
#include <QThread>

#include "netcat.h"
#include "peer_model.h"

namespace ui_statview {

class PeerFetch : public QObject {
  Q_OBJECT

 public:
  // What one fetch gave: a model without parent that belongs to the
  // thread that started the fetch, or the failure.
  struct Result {
    std::unique_ptr<PeerTableModel> model;
    std::exception_ptr failure;
  };

  // From here on client is used by this object's thread alone; it must
  // outlive the object.
  PeerFetch(netcat::JsonUDP& client, QObject* parent);
  // Cancels the fetch that is out (the client gives up within a fraction
  // of a second, whatever the edge does) and waits for the thread to end.
  ~PeerFetch() override;

  // True from start() until take().
  bool busy() const { return pending_.valid(); }
  // Starts a fetch; only while not busy(). The model it builds knows the
  // ranks of sortColumn.
  void start(int sortColumn);
  // Blocks until the fetch that is out ends, then hands over its result.
  // Only while busy().
  Result take();
  // Takes a table model that is no longer shown (without parent, of this
  // object's thread) and frees it on the fetch's thread: freeing a large
  // table would hold up the UI thread, and the table was built there.
  void dispose(QObject* model);

 signals:
  // The fetch that is out has ended; take() now returns at once.
  void ready();

 private:
  void announce();

  netcat::JsonUDP& client_;
  const std::atomic<bool>* clientCancel_;  // the client's own, given back at the end
  std::atomic<bool> cancelled_{false};
  QThread thread_;
  // Lives on thread_: the fetches are calls queued to it and run one after
  // the other in that thread's event loop.
  QObject* worker_;
  std::future<Result> pending_;
};

}  // namespace ui_statview
