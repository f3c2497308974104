#include "peer_fetch.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QtConcurrent/QtConcurrentRun>

#include "peer_model.h"

namespace ui_statview {

PeerFetch::PeerFetch(netcat::JsonUDP& client, QObject* parent) : QObject(parent), client_(client) {
  thread_.setMaxThreadCount(1);
  thread_.setExpiryTimeout(-1);
  connect(&watcher_, &QFutureWatcher<void>::finished, this, &PeerFetch::watcherFinished);
}

PeerFetch::~PeerFetch() { wait(); }

void PeerFetch::wait() {
  if (!busy_) return;
  finished_.acquire();
  finished_.release();  // still there for take()
}

bool PeerFetch::start(const QRegExp& search, int sortColumn) {
  if (busy_) return false;
  busy_ = true;
  result_ = Result{};
  future_ = QtConcurrent::run(&thread_, [this, search, sortColumn] { run(search, sortColumn); });
  watcher_.setFuture(future_);
  return true;
}

PeerFetch::Result PeerFetch::take() {
  Q_ASSERT(busy_);
  finished_.acquire();
  busy_ = false;
  return std::move(result_);
}

void PeerFetch::run(const QRegExp& search, int sortColumn) {
  // Runs on the fetch's thread. The model is built here too, then handed to
  // the UI thread, which only installs it.
  struct Done {
    QSemaphore& finished;
    ~Done() { finished.release(); }
  } done{finished_};
  try {
    result_.model = buildPeerModel(readPeerTable(client_), search, sortColumn);
    result_.model->moveToThread(QCoreApplication::instance()->thread());
  } catch (const std::exception& e) {
    result_.model.reset();
    result_.error = QString::fromUtf8(e.what());
  }
}

void PeerFetch::watcherFinished() {
  // A direct take() may have collected this fetch already, and a newer one
  // may be out by the time the signal arrives: only a finished fetch that
  // is still uncollected is announced.
  if (busy_ && future_.isFinished()) emit ready();
}

}  // namespace ui_statview
