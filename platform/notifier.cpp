#include "platform/notifier.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <utility>

namespace tamsindor {
namespace {

// Runs `f` on the main thread after the current event has been handled; at once when there is
// no application object (no event loop would ever run it).
void later(std::function<void()> f) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    f();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

class NoNotifier final : public Notifier {
 public:
  void queryAuthorization(AuthorizationHandler done) override {
    if (!done) return;
    later([done = std::move(done)] { done(false); });
  }
  void add(const NotificationRequest&, CompletionHandler done) override {
    if (!done) return;
    later([done = std::move(done)] { done(QStringLiteral("Notifications are not available.")); });
  }
};

NoNotifier gNoNotifier;
std::atomic<Notifier*> gNotifier{nullptr};

}  // namespace

Notifier& Notifier::shared() {
  Notifier* n = gNotifier.load();
  return n ? *n : gNoNotifier;
}

void Notifier::setShared(Notifier* notifier) { gNotifier.store(notifier); }

}  // namespace tamsindor
