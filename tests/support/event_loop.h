#pragma once
// Waiting on Qt's event loop in tests: for a condition (with a time limit) or for a while.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace tamsindor::testing {

template <typename Pred>
bool waitUntil(Pred done, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

inline void pump(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

}  // namespace tamsindor::testing
