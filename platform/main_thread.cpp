#include "platform/main_thread.h"

#include <QCoreApplication>
#include <QPointer>

namespace tamsindor {

void postToMainThread(QObject* context, std::function<void()> call) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || !call) return;
  if (context == nullptr) {
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    return;
  }
  // Queued to the application object rather than to `context`, so that it runs on the main
  // thread whichever thread `context` lives on; the guard drops it once `context` is gone.
  QMetaObject::invokeMethod(
      app,
      [guard = QPointer<QObject>(context), call = std::move(call)] {
        if (!guard.isNull()) call();
      },
      Qt::QueuedConnection);
}

}  // namespace tamsindor
