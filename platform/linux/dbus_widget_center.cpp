/*
 * Broadcasts one D-Bus signal without arguments that tells listeners to reload. Nothing waits for
 * a reply, so the caller does not learn whether anyone was listening.
 */
#include "platform/linux/dbus_widget_center.h"

#include <QDBusMessage>

namespace tamsindor {

DBusWidgetCenter::DBusWidgetCenter() : DBusWidgetCenter(QDBusConnection::sessionBus()) {}

DBusWidgetCenter::DBusWidgetCenter(const QDBusConnection& connection) : connection_(connection) {}

void DBusWidgetCenter::reloadAllTimelines() {
  if (!connection_.isConnected()) return;
  connection_.send(QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                              QString::fromLatin1(kInterface),
                                              QString::fromLatin1(kSignal)));
}

}  // namespace tamsindor
