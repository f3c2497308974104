// The window's fetch: one thread of its own reads the edge's peer list and
// its supernodes, one after the other in each round, and works out how the
// peers differ from the table on screen, so the window keeps painting and
// taking keys while it waits for the edge. That thread is the only user of the
// client, one fetch at a time, and the fetch out can be cancelled.
#pragma once

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QThread>

#include "netcat.h"
#include "peer_model.h"
#include "supernodes.h"

namespace ui_statview {

// Where a fetch asks: the edge's port and the management password. Set on
// the client by the fetch's thread, the client's only user.
struct PeerFetchTarget {
  int port = 5644;
  std::optional<std::string> key;
};

class PeerFetch : public QObject {
  Q_OBJECT

 public:
  // What one fetch gave: the change from the table it was given, or the
  // failure; and the supernodes, or the failure of their read. Either read
  // may fail alone.
  struct Result {
    std::optional<PeerChanges> changes;
    std::exception_ptr failure;
    std::vector<SupernodeRow> supernodes;
    std::exception_ptr supernodeFailure;
  };

  using Target = PeerFetchTarget;

  // From here on client is used by this object's thread alone; it must
  // outlive the object.
  PeerFetch(netcat::JsonUDP& client, QObject* parent);
  // Cancels the fetch that is out (the client gives up within a fraction
  // of a second, whatever the edge does) and waits for the thread to end.
  ~PeerFetch() override;

  // True from start() until take().
  bool busy() const { return pending_.valid(); }
  // Starts a fetch whose answer is matched against table's rows as they
  // stand now; only while not busy(). With a target, the client asks that
  // edge from then on; without, it keeps its port and password.
  // The members of the peers whose MAC is in watched come with the change.
  void start(const PeerTableModel& table, const std::optional<Target>& target = std::nullopt,
             const QStringList& watched = {});
  // Blocks until the fetch that is out ends, then hands over its result.
  // Only while busy().
  Result take();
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
