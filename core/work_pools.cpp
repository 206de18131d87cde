#include "core/work_pools.h"

#include <QThread>
#include <algorithm>
#include <climits>
#include <utility>

#include "platform/main_thread.h"

namespace tamsindor::work {

namespace {

QThreadPool* makePool(int threads) {
  auto* pool = new QThreadPool;
  // Threads that expired between loads would open new SQLite connections for each load.
  pool->setExpiryTimeout(-1);
  pool->setMaxThreadCount(threads);
  return pool;
}

}  // namespace

// Never destroyed: threads still ending at exit must not meet a destroyed pool.
QThreadPool& loadPool() {
  static QThreadPool* const pool = makePool(std::clamp(QThread::idealThreadCount(), 2, 4));
  return *pool;
}

QThreadPool& partsPool() {
  static QThreadPool* const pool = makePool(std::clamp(QThread::idealThreadCount(), 2, 4));
  return *pool;
}

void postToMainThread(std::function<void()> call) { tamsindor::postToMainThread(nullptr, std::move(call)); }

bool waitForIdle(QDeadlineTimer deadline) {
  // A load may still hand parts to the parts pool while it runs, so the load pool goes first.
  if (!loadPool().waitForDone(static_cast<int>(std::min<qint64>(deadline.remainingTime(), INT_MAX)))) return false;
  return partsPool().waitForDone(static_cast<int>(std::min<qint64>(deadline.remainingTime(), INT_MAX)));
}

}  // namespace tamsindor::work
