#pragma once
// Desktop notifications through the freedesktop notification service on the session bus
//   org.freedesktop.Notifications  /org/freedesktop/Notifications
// Every call is asynchronous. "Authorised" means the service answers GetServerInformation within
// the time limit. A request replaces the notification its identifier showed last. Without a bus
// or a service nothing is shown and the callers are told so; nothing is logged.
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include "platform/notifier.h"

namespace tamsindor {

class DBusNotifier final : public QObject, public Notifier {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterface = "org.freedesktop.Notifications";
  static constexpr const char* kAppName = "Tamsindor";
  static constexpr const char* kAppIcon = "com.halvoro.Tamsindor";
  static constexpr const char* kDesktopEntry = "com.halvoro.Tamsindor";
  static constexpr const char* kSoundName = "message-new-instant";
  static constexpr int kDefaultTimeoutMs = 3000;
  // How long a missing service is believed missing unless its name appears on the bus first
  // (a service that is started on demand takes the name only when called).
  static constexpr qint64 kRefusalMemoryMs = 10 * 60 * 1000;

  explicit DBusNotifier(QObject* parent = nullptr);  // the session bus of the process
  explicit DBusNotifier(const QDBusConnection& connection, int timeoutMs = kDefaultTimeoutMs,
                        QObject* parent = nullptr);

  // Both on the thread this object lives in (the main thread); the callbacks run there too,
  // never before the call returns, and never after this object is destroyed.
  void queryAuthorization(AuthorizationHandler done) override;
  // After a failed answer, for kRefusalMemoryMs or until a service takes the name.
  bool knownUnauthorized() const override;
  void add(const NotificationRequest& request, CompletionHandler done) override;

  // `&`, `<` and `>` as entities for the body, which servers may read as markup (goal titles and
  // application names come from the user and other programs). The summary is always plain text,
  // so it is sent as it is.
  static QString escaped(const QString& text);

 private:
  void later(std::function<void()> f);

  QDBusConnection connection_;
  int timeoutMs_;
  QElapsedTimer refusedSince_;  // valid while the last answer was a refusal
  // Identifier -> the id the service gave its last notification, passed as replaces_id.
  QHash<QString, uint> shownIds_;
};

}  // namespace tamsindor
