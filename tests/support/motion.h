#pragma once
// Animations in tests without the wall clock: motion turned off for a scope (a picture or an end
// state then needs no waiting for a spring to settle), and a widget's own animation moved to any
// point of its run at once, the way its timer would move it.
#include <QAbstractAnimation>
#include <QByteArray>
#include <QObject>
#include <QVariantAnimation>
#include <cstdlib>
#include <optional>

namespace tamsindor::testing {

// Sets an environment variable for one scope (unsets it for a null value) and puts back what
// was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = QByteArray(old);
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_.has_value()) {
      setenv(name_, old_->constData(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

// Less motion asked for, as the desktop's switch asks for it: animated values take their end
// value at once.
class ReducedMotion {
 public:
  ReducedMotion() : env_("TAMSINDOR_REDUCE_MOTION", "1") {}

 private:
  ScopedEnv env_;
};

// The animation that `owner` moves its values with: its one direct QVariantAnimation child.
inline QVariantAnimation* ownAnimation(const QObject& owner) {
  return owner.findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
}

// Moves `animation` to `milliseconds` into its run at once, as its timer would, and holds it
// there: paused, so that events processed afterwards (layout, painting) do not move it on.
inline void holdAt(QAbstractAnimation& animation, int milliseconds) {
  animation.pause();
  animation.setCurrentTime(milliseconds);
}

// Runs `animation`, when it runs or is held, to its end at once: it takes its end value, stops
// and emits finished(), as at the end of a run on the clock. A stopped one is left alone.
inline void runToEnd(QAbstractAnimation& animation) {
  if (animation.state() == QAbstractAnimation::Stopped) return;
  animation.setCurrentTime(animation.totalDuration());
}

}  // namespace tamsindor::testing
