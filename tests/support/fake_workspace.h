#pragma once
// A desktop the test drives by hand: which application is in front, and the events the real
// desktop would deliver (activation, lock, sleep, wake, end of session), plus an idle clock
// whose reading the test sets.
#include <optional>

#include "platform/workspace.h"

namespace tamsindor::testing {

class FakeWorkspace final : public WorkspaceEvents {
  Q_OBJECT

 public:
  using WorkspaceEvents::WorkspaceEvents;

  std::optional<RunningApplication> frontmostApplication() const override { return front_; }
  void setFrontmost(std::optional<RunningApplication> app) { front_ = std::move(app); }

  // Brings `app` to the front and announces it.
  void activate(const RunningApplication& app);
  void lock() { Q_EMIT screenLocked(); }
  void unlock() { Q_EMIT screenUnlocked(); }
  void sleep() { Q_EMIT willSleep(); }
  void wake() { Q_EMIT didWake(); }
  void endSession() { Q_EMIT sessionEnding(); }

 private:
  std::optional<RunningApplication> front_;
};

class FakeIdleClock final : public IdleClock {
 public:
  double secondsSinceLastInput() const override { return seconds_; }
  void setSeconds(double seconds) { seconds_ = seconds; }

 private:
  double seconds_ = 0.0;
};

// A running application with both fields.
RunningApplication runningApp(const QString& bundleIdentifier, const QString& name);

}  // namespace tamsindor::testing
