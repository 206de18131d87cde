/*
 * Turns a Date into a local QDateTime and supplies the current instant. now() asks the installed
 * provider first and falls back to the system clock. One mutex guards the provider, so it can be
 * swapped while other threads ask for the time.
 */
#include "core/clock.h"

#include <QDateTime>
#include <chrono>
#include <cmath>
#include <mutex>

namespace tamsindor {

QDateTime Date::toQDateTime() const {
  const double ms = unixSeconds() * 1000.0;
  if (!std::isfinite(ms)) return QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime);
  // Outside QDateTime's range, clamp rather than overflow.
  constexpr double kLimit = 8.64e18;
  const double clamped = ms < -kLimit ? -kLimit : (ms > kLimit ? kLimit : ms);
  // Floor rounds towards the past on both sides of 1970: -0.5 ms becomes -1, where a bare cast
  // would give 0.
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(clamped)), Qt::LocalTime);
}

namespace clock {
namespace {
std::mutex& providerMutex() {
  static std::mutex m;
  return m;
}
std::function<Date()>& provider() {
  static std::function<Date()> p;
  return p;
}
}  // namespace

Date now() {
  {
    // The provider runs with this non-recursive lock held, so it must not call now() or
    // setNowProviderForTesting() itself.
    std::lock_guard lock(providerMutex());
    if (provider()) return provider()();
  }
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const double unix = std::chrono::duration<double>(since).count();
  return Date::fromUnixSeconds(unix);
}

void setNowProviderForTesting(std::function<Date()> p) {
  std::lock_guard lock(providerMutex());
  provider() = std::move(p);
}

}  // namespace clock
}  // namespace tamsindor
