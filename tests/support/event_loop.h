#pragma once
// Waiting on Qt's event loop in tests: for a condition (with a time limit), for a while, or for
// what an asynchronous call hands its callback.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <memory>
#include <optional>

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

// What `call` hands the callback it is given, once that has run (none after `ms`). A callback
// that comes later still finds its place.
template <typename T, typename Call>
std::optional<T> resultOf(Call call, int ms = 15000) {
  auto result = std::make_shared<std::optional<T>>();
  call([result](const T& value) { *result = value; });
  waitUntil([&] { return result->has_value(); }, ms);
  return *result;
}

}  // namespace tamsindor::testing
