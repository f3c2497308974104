#include "peer_search.h"

#include <algorithm>
#include <atomic>

#include <QElapsedTimer>
#include <QSemaphore>

namespace ui_statview {
namespace {

// Below this many rows one thread does the whole search: splitting it
// would cost more than it saves.
constexpr std::size_t kRowsPerThread = 2000;

}  // namespace

QRegularExpression searchPattern(const QString& text) {
  return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
}

QString literalOf(const QRegularExpression& pattern) {
  const QString text = pattern.pattern();
  for (const QChar c : text) {
    if (QStringLiteral("\\^$.|?*+()[]{}").contains(c)) return QString();
  }
  return text;
}

struct PeerSearch::Job {
  PeerSearch* owner;
  // Released by the last part to end, so that the table need not copy
  // its rows for a search that is done.
  std::shared_ptr<const PeerRows> rows;
  QRegularExpression pattern;
  std::vector<char> shown;
  std::vector<quint32> shownSerials, hiddenSerials, rowSerials;
  QElapsedTimer clock;
  std::atomic<bool> abandoned{false};
  std::atomic<bool> tooSlow{false};
  std::atomic<int> partsLeft{0};
  QSemaphore done;  // released once by the last part to end
};

PeerSearch::PeerSearch(QObject* parent) : QObject(parent) {
  threads_.setMaxThreadCount(std::max(1, std::min(QThread::idealThreadCount(), 4)));
}

PeerSearch::~PeerSearch() {
  cancel();
  threads_.waitForDone();
}

void PeerSearch::start(std::shared_ptr<const PeerRows> rows, const QRegularExpression& pattern) {
  cancel();
  auto job = std::make_shared<Job>();
  job->owner = this;
  job->rows = std::move(rows);
  job->pattern = pattern;
  // Compiled once here, not by each part at once.
  job->pattern.optimize();
  const std::size_t count = job->rows->size();
  const std::size_t parts = std::clamp<std::size_t>(
      count / kRowsPerThread, 1, static_cast<std::size_t>(threads_.maxThreadCount()));
  job->shown.assign(count, 0);
  job->partsLeft = static_cast<int>(parts);
  job->clock.start();
  job_ = job;
  for (std::size_t i = 0; i < parts; ++i) {
    const std::size_t begin = count * i / parts;
    const std::size_t end = count * (i + 1) / parts;
    threads_.start([job, begin, end] { runPart(job, begin, end); });
  }
}

void PeerSearch::cancel() {
  if (!job_) return;
  job_->abandoned = true;
  job_.reset();
  // Parts not yet begun are dropped; those running stop at their next look.
  threads_.clear();
}

bool PeerSearch::wait(std::chrono::milliseconds timeout) {
  const std::shared_ptr<Job> job = job_;  // deliver() resets job_
  if (!job || !job->done.tryAcquire(1, static_cast<int>(timeout.count()))) return false;
  deliver(job);
  return true;
}

void PeerSearch::runPart(const std::shared_ptr<Job>& job, std::size_t begin, std::size_t end) {
  const qint64 budgetMs = kBudget.count();
  const auto keepGoing = [&job, budgetMs] {
    if (job->abandoned || job->tooSlow) return false;
    if (job->clock.elapsed() <= budgetMs) return true;
    job->tooSlow = true;
    return false;
  };
  matchRows(*job->rows, job->pattern, begin, end, job->shown.data(), keepGoing);
  if (--job->partsLeft > 0) return;
  // The last part sorts the rows found by serial, off the UI thread.
  if (!job->abandoned && !job->tooSlow) {
    const PeerRows& rows = *job->rows;
    job->rowSerials.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      (job->shown[r] ? job->shownSerials : job->hiddenSerials).push_back(rows[r].serial);
      job->rowSerials.push_back(rows[r].serial);
    }
    std::sort(job->shownSerials.begin(), job->shownSerials.end());
    std::sort(job->hiddenSerials.begin(), job->hiddenSerials.end());
  }
  job->rows.reset();
  if (job->tooSlow) job->shown = {};
  job->done.release();
  if (job->abandoned) return;
  // The owner outlives every part (its destructor waits for them), and a
  // queued call to it is dropped if it is destroyed before the call runs.
  QMetaObject::invokeMethod(job->owner, [job] { job->owner->deliver(job); }, Qt::QueuedConnection);
}

void PeerSearch::deliver(std::shared_ptr<Job> job) {
  // An abandoned search, or one that wait() has delivered already.
  if (job != job_) return;
  job_.reset();
  SearchResult result;
  result.pattern = job->pattern;
  result.tooSlow = job->tooSlow;
  if (!result.tooSlow) {
    result.shown = std::move(job->shownSerials);
    result.hidden = std::move(job->hiddenSerials);
    result.rowSerials = std::move(job->rowSerials);
    result.rowShown = std::move(job->shown);
  }
  emit finished(result);
}

}  // namespace ui_statview
