#include "widget/widget_host.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "platform/main_thread.h"

namespace tamsindor {

WidgetHost::WidgetHost(Reader reader, QObject* parent)
    : QObject(parent), reader_(std::move(reader)), current_(TamsindorProvider::placeholder()) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &WidgetHost::wake);
}

WidgetHost::~WidgetHost() {
  *alive_ = false;
  // A read still running only touches its own copies; it ends on its own.
}

void WidgetHost::reload() {
  if (reading_) {
    readAgain_ = true;
    return;
  }
  reading_ = true;
  QPointer<WidgetHost> self(this);
  std::shared_ptr<bool> alive = alive_;
  Reader reader = reader_;
  QThreadPool::globalInstance()->start([self, alive, reader] {
    std::optional<SharedStore::WidgetSnapshot> snapshot = reader ? reader() : std::nullopt;
    postToMainThread(QCoreApplication::instance(), [self, alive, snapshot = std::move(snapshot)]() mutable {
      if (*alive && self) self->apply(std::move(snapshot));
    });
  });
}

void WidgetHost::apply(std::optional<SharedStore::WidgetSnapshot> snapshot) {
  reading_ = false;
  ++readsFinished_;
  const Date now = clock::now();
  timeline_ = TamsindorProvider::timeline(snapshot, now);
  show(TamsindorProvider::entryAt(timeline_, now));
  schedule();
  Q_EMIT readFinished();
  if (readAgain_) {
    readAgain_ = false;
    reload();
  }
}

void WidgetHost::wake() {
  const Date now = clock::now();
  // A timer may end a little early by the wall clock; within a second of the reload counts as due.
  if (!(timeline_.reloadAt - now > 1.0)) {
    reload();
    return;
  }
  show(TamsindorProvider::entryAt(timeline_, now));
  schedule();
}

void WidgetHost::show(const FocusEntry& entry) {
  if (entry == current_) return;
  current_ = entry;
  Q_EMIT entryChanged(current_);
}

void WidgetHost::schedule() {
  const Date now = clock::now();
  nextWake_ = TamsindorProvider::nextWake(timeline_, now);
  // nextWake lies kMinimumDelay to kRefreshInterval ahead: a whole, positive number of ms.
  const double ms = std::ceil((*nextWake_ - now) * 1000.0);
  timer_.start(static_cast<int>(std::clamp(ms, TamsindorProvider::kMinimumDelay * 1000.0,
                                           TamsindorProvider::kRefreshInterval * 1000.0)));
}

}  // namespace tamsindor
