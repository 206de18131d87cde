#include "platform/notifier.h"

#include <QCoreApplication>
#include <atomic>
#include <utility>

#include "platform/main_thread.h"

namespace tamsindor {
namespace {

// Runs `f` on the main thread after the current event has been handled; at once when there is
// no application object (no event loop would ever run it).
void later(std::function<void()> f) {
  if (QCoreApplication::instance() == nullptr) {
    f();
    return;
  }
  postToMainThread(nullptr, std::move(f));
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
