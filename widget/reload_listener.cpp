/*
 * Subscribes to the application's reload signal, and for each one asks the bus daemon who owns the
 * application's name. reloadRequested goes out only if the answer equals the signal's sender; the
 * asynchronous call keeps the event loop free meanwhile.
 */
#include "widget/reload_listener.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/linux/dbus_widget_center.h"

namespace tamsindor {

ReloadListener::ReloadListener(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
  if (!bus_.isConnected()) return;
  listening_ = bus_.connect(QString(), QString::fromLatin1(DBusWidgetCenter::kObjectPath),
                            QString::fromLatin1(DBusWidgetCenter::kInterface),
                            QString::fromLatin1(DBusWidgetCenter::kSignal), this, SLOT(signalled(QDBusMessage)));
}

void ReloadListener::signalled(const QDBusMessage& message) {
  QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
  ask << QString::fromLatin1(kApplicationService);
  auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
  // Copied before returning, because the answer comes after `message` may be gone.
  const QString sender = message.service();
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this, sender](QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QString> owner = *call;
    // No owner is an error answer: then nobody may ask.
    if (owner.isValid() && !sender.isEmpty() && owner.value() == sender) Q_EMIT reloadRequested();
    // Deleted later, not here, because this lambda runs inside the watcher's own signal.
    call->deleteLater();
  });
}

}  // namespace tamsindor
