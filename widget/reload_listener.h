#pragma once
// The application's request to redraw: the session-bus signal
//   /com/halvoro/Tamsindor/Widgets  com.halvoro.Tamsindor.Widgets.ReloadAllTimelines()
// Only a signal from the current owner of the application's bus name com.halvoro.Tamsindor
// counts; the sender is checked with the bus when each signal arrives, so an application that
// took its name a moment ago is heard from its first signal on. Without a bus nothing arrives.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

namespace tamsindor {

class ReloadListener : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kApplicationService = "com.halvoro.Tamsindor";

  explicit ReloadListener(const QDBusConnection& bus, QObject* parent = nullptr);

  bool isListening() const { return listening_; }

 Q_SIGNALS:
  void reloadRequested();

 private Q_SLOTS:
  void signalled(const QDBusMessage& message);

 private:
  QDBusConnection bus_;
  bool listening_ = false;
};

}  // namespace tamsindor
