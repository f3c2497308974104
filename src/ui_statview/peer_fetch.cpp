#include "peer_fetch.h"

#include <chrono>
#include <utility>

#include "netcat/free_memory.h"
#include "peer_model.h"

namespace ui_statview {
namespace {

bool edgeAbsent(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const netcat::SocketError&) {
    return true;
  } catch (const netcat::Timeout&) {
    return true;
  } catch (const netcat::Cancelled&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

PeerFetch::PeerFetch(netcat::JsonUDP& client, QObject* parent)
    : QObject(parent), client_(client), clientCancel_(client.cancel), worker_(new QObject) {
  // Set before the thread starts, which orders it before every fetch.
  client_.cancel = &cancelled_;
  worker_->moveToThread(&thread_);
  // The thread deletes the worker as it ends, after the last fetch.
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

PeerFetch::~PeerFetch() {
  cancelled_ = true;
  thread_.quit();
  thread_.wait();
  client_.cancel = clientCancel_;
}

void PeerFetch::start(const PeerTableModel& table, const std::optional<Target>& target,
                      const QStringList& watched) {
  Q_ASSERT(!busy());
  auto promise = std::make_shared<std::promise<Result>>();
  pending_ = promise->get_future();
  // The table's rows are shared, not copied; the fetch lets go of them
  // before it hands its result over, so the table changes them in place.
  struct Base {
    std::shared_ptr<const PeerRows> rows;
    quint64 version;
    bool filled;
  };
  auto base = std::make_shared<Base>(Base{table.snapshot(), table.version(), table.filled()});
  QMetaObject::invokeMethod(worker_, [this, promise, base, target, watched] {
    if (target) {
      client_.port = target->port;
      client_.key = target->key;
    }
    Result result;
    try {
      result.changes = fetchPeerChanges(client_, *base->rows, base->filled, watched);
      result.changes->baseVersion = base->version;
    } catch (...) {
      result.changes.reset();
      result.failure = std::current_exception();
    }
    base->rows.reset();
    // What matching the answer took is given back to the system now, so
    // that the window's memory is its table's, not the peak of a refresh.
    netcat::detail::release_free_memory();
    // The supernodes are asked for after the peers, whatever became of
    // them, except when the edge is not there to ask: nothing listens on
    // the port, it stays silent (a second wait of a whole timeout would
    // only delay the outcome), or the window is closing.
    if (!result.failure || !edgeAbsent(result.failure)) {
      try {
        result.supernodes = readSupernodes(client_);
      } catch (...) {
        result.supernodeFailure = std::current_exception();
      }
    } else {
      result.supernodeFailure = result.failure;
    }
    promise->set_value(std::move(result));
    QMetaObject::invokeMethod(this, &PeerFetch::announce, Qt::QueuedConnection);
  }, Qt::QueuedConnection);
}

PeerFetch::Result PeerFetch::take() {
  Q_ASSERT(busy());
  return pending_.get();  // leaves pending_ invalid: not busy()
}

void PeerFetch::announce() {
  // A direct take() may have collected that fetch already, and a newer one
  // may be out by now: only a finished fetch still to be collected is
  // announced.
  if (busy() && pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) emit ready();
}

}  // namespace ui_statview
