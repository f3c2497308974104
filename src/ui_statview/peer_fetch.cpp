#include "peer_fetch.h"

#include <chrono>
#include <utility>

#include "peer_model.h"

namespace ui_statview {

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

void PeerFetch::start(int sortColumn) {
  Q_ASSERT(!busy());
  auto promise = std::make_shared<std::promise<Result>>();
  pending_ = promise->get_future();
  QThread* home = thread();
  QMetaObject::invokeMethod(worker_, [this, promise, sortColumn, home] {
    Result result;
    try {
      result.model = buildPeerModel(readPeerTable(client_), sortColumn);
      result.model->moveToThread(home);
    } catch (...) {
      result.model.reset();
      result.failure = std::current_exception();
    }
    promise->set_value(std::move(result));
    QMetaObject::invokeMethod(this, &PeerFetch::announce, Qt::QueuedConnection);
  }, Qt::QueuedConnection);
}

PeerFetch::Result PeerFetch::take() {
  Q_ASSERT(busy());
  return pending_.get();  // leaves pending_ invalid: not busy()
}

void PeerFetch::dispose(QObject* model) {
  // Freed between fetches, or as the thread ends.
  model->moveToThread(&thread_);
  model->deleteLater();
}

void PeerFetch::announce() {
  // A direct take() may have collected that fetch already, and a newer one
  // may be out by now: only a finished fetch still to be collected is
  // announced.
  if (busy() && pending_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) emit ready();
}

}  // namespace ui_statview
