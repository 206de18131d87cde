/*
 * Registers itself on the bus as the notification service and keeps a record of the calls it
 * receives. Its slots are exported as D-Bus methods, and two switches make Notify fail or
 * GetServerInformation stay unanswered. The destructor takes back the name and the object only if
 * both were registered.
 */
#include "tests/support/fake_notification_server.h"

#include <QDBusConnectionInterface>
#include <QDBusError>

namespace tamsindor::testing {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

FakeNotificationServer::FakeNotificationServer(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {
  if (!connection_.isConnected()) return;
  // The object is exported before the name is claimed, so a caller that sees the name finds the
  // object behind it.
  if (!connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots)) return;
  registered_ = connection_.registerService(kService);
  if (!registered_) connection_.unregisterObject(kPath);
}

FakeNotificationServer::~FakeNotificationServer() {
  if (!registered_) return;
  connection_.unregisterService(kService);
  connection_.unregisterObject(kPath);
}

uint FakeNotificationServer::Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                                    const QString& summary, const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expire_timeout) {
  Call call{app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout, 0};
  if (failNotify_) {
    // A refused call is recorded too, with returnedId left at 0.
    calls_.push_back(call);
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("notifications are turned off"));
    return 0;
  }
  // As the protocol asks: a known id is reused, anything else gets a fresh one.
  call.returnedId = replaces_id != 0 && replaces_id < nextId_ ? replaces_id : nextId_++;
  // With nextId_ at 2, replacing 1 returns 1 again, while replacing 0 or 7 returns 2 and moves
  // nextId_ to 3.
  calls_.push_back(call);
  return call.returnedId;
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& spec_version) {
  if (silent_) {
    setDelayedReply(true);  // and never answer
    return {};
  }
  vendor = QStringLiteral("Tamsindor tests");
  version = QStringLiteral("1.0");
  spec_version = QStringLiteral("1.2");
  return QStringLiteral("fake-notification-server");
}

QStringList FakeNotificationServer::GetCapabilities() {
  return {QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("sound")};
}

void FakeNotificationServer::CloseNotification(uint id) { closed_.push_back(id); }

}  // namespace tamsindor::testing
