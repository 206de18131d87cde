/*
 * Sends notifications as asynchronous calls on the session bus and reports each outcome through a
 * callback. A call's watcher is a child of the notifier, so destroying the notifier drops the
 * answers still pending. queryAuthorization records a refusal in refusedSince_, which
 * knownUnauthorized reads without calling the service; add keeps the ids the service returns in
 * shownIds_, so that a later request with the same identifier replaces the earlier notification.
 */
#include "platform/linux/dbus_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QStringList>
#include <QVariantMap>
#include <utility>

#include "platform/main_thread.h"

namespace tamsindor {

DBusNotifier::DBusNotifier(QObject* parent) : DBusNotifier(QDBusConnection::sessionBus(), kDefaultTimeoutMs, parent) {}

// A time limit of 0 or less becomes kDefaultTimeoutMs, so -1 gives 3000 ms.
DBusNotifier::DBusNotifier(const QDBusConnection& connection, int timeoutMs, QObject* parent)
    : QObject(parent), connection_(connection), timeoutMs_(timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs) {
  if (!connection_.isConnected()) return;
  // A service that appears is asked at the next check, however recent the last refusal.
  auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(kService), connection_,
                                          QDBusServiceWatcher::WatchForRegistration, this);
  connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { refusedSince_.invalidate(); });
}

bool DBusNotifier::knownUnauthorized() const {
  if (!connection_.isConnected()) return true;
  // The limit is 600000 ms: a refusal 599999 ms old still counts, one of 600000 ms no longer does
  // and the service is worth asking again.
  return refusedSince_.isValid() && refusedSince_.elapsed() < kRefusalMemoryMs;
}

QString DBusNotifier::escaped(const QString& text) {
  QString out;
  out.reserve(text.size());
  // One pass over the input, so the & of an entity just written is not escaped again: "a<b & c"
  // becomes "a&lt;b &amp; c".
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'&': out += QLatin1String("&amp;"); break;
      case u'<': out += QLatin1String("&lt;"); break;
      case u'>': out += QLatin1String("&gt;"); break;
      default: out += c;
    }
  }
  return out;
}

void DBusNotifier::later(std::function<void()> f) {
  // Queued to this object, so the callback never runs inside the caller's frame and dies
  // with the notifier.
  postToMainThread(this, std::move(f));
}

void DBusNotifier::queryAuthorization(AuthorizationHandler done) {
  if (!connection_.isConnected()) {
    if (done) later([done = std::move(done)] { done(false); });
    return;
  }
  const QDBusMessage message =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kObjectPath),
                                     QString::fromLatin1(kInterface), QStringLiteral("GetServerInformation"));
  auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message, timeoutMs_), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, done = std::move(done)](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            // Any error counts as a refusal, a timeout included, and start() restarts a count
            // already running. The state changes before done runs, so a callback that asks
            // knownUnauthorized sees the new answer.
            if (call->isError()) {
              refusedSince_.start();
            } else {
              refusedSince_.invalidate();
            }
            if (done) done(!call->isError());
          });
}

void DBusNotifier::add(const NotificationRequest& request, CompletionHandler done) {
  if (!connection_.isConnected()) {
    if (done) later([done = std::move(done)] { done(QStringLiteral("No session bus to show notifications on.")); });
    return;
  }
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
  if (request.sound) hints.insert(QStringLiteral("sound-name"), QString::fromLatin1(kSoundName));

  QDBusMessage message =
      QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kObjectPath),
                                     QString::fromLatin1(kInterface), QStringLiteral("Notify"));
  // Notify reads its arguments by position and D-Bus type, so the order, the unsigned 0 and the
  // signed -1 all matter. An id of 0 replaces nothing, the empty list offers no actions, and -1
  // leaves the expiry time to the service.
  message << QString::fromLatin1(kAppName) << shownIds_.value(request.identifier, 0u)
          << QString::fromLatin1(kAppIcon) << request.title << escaped(request.body)
          << QStringList() << hints << int(-1);

  auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(message, timeoutMs_), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, identifier = request.identifier, done = std::move(done)](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<uint> reply = *call;
            if (reply.isError()) {
              if (done) done(reply.error().message().isEmpty() ? reply.error().name() : reply.error().message());
              return;
            }
            // Reached on success only: a failed call returned above and leaves the previous id in
            // place for the next request.
            shownIds_.insert(identifier, reply.value());
            if (done) done(std::nullopt);
          });
}

}  // namespace tamsindor
