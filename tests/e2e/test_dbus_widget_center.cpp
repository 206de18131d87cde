// The widget reload request as another process on the session bus sees it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QObject>
#include <vector>

#include "platform/linux/dbus_widget_center.h"
#include "tests/support/event_loop.h"
#include "tests/support/session.h"

using tamsindor::DBusWidgetCenter;

using tamsindor::testing::pump;
using tamsindor::testing::waitUntil;

namespace {

// Sends one widget reload request and inspects the signal that arrives on a second bus connection.
// Listener stores whole messages, so the test can check path, interface, member and sender
// afterwards. It must be subscribed before reloadAllTimelines is called, because the bus does not
// keep signals for late listeners, and the event loop has to run for delivery.
class Listener : public QObject {
  Q_OBJECT

 public:
  std::vector<QDBusMessage> received;

 public Q_SLOTS:
  void reload(const QDBusMessage& message) { received.push_back(message); }
};

TEST(DBusWidgetCenter, ReloadIsOneSignalOnTheSessionBus) {
  TAMSINDOR_NEEDS_SESSION(!qEnvironmentVariableIsEmpty("DISPLAY"), "no test session (run under the test session)");
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  TAMSINDOR_NEEDS_SESSION(!address.isEmpty() && !address.startsWith(QLatin1String("disabled:")), "no session bus");

  // The widget's side: a connection of its own, listening to anyone on the bus.
  QDBusConnection widget = QDBusConnection::connectToBus(address, QStringLiteral("widget"));
  ASSERT_TRUE(widget.isConnected());
  Listener listener;
  // The empty service name accepts signals from whichever connection sends them; the sender is
  // checked at the end instead.
  ASSERT_TRUE(widget.connect(QString(), QStringLiteral("/com/halvoro/Tamsindor/Widgets"),
                             QStringLiteral("com.halvoro.Tamsindor.Widgets"),
                             QStringLiteral("ReloadAllTimelines"), &listener, SLOT(reload(QDBusMessage))));

  DBusWidgetCenter center;
  center.reloadAllTimelines();
  QDeadlineTimer deadline(5000);
  while (listener.received.empty() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  // The loop above stops at the first signal, so this extra time lets a duplicate arrive and break
  // the count.
  pump(200);
  ASSERT_EQ(listener.received.size(), 1u);
  const QDBusMessage& m = listener.received.front();
  EXPECT_EQ(m.type(), QDBusMessage::SignalMessage);
  EXPECT_EQ(m.path(), QStringLiteral("/com/halvoro/Tamsindor/Widgets"));
  EXPECT_EQ(m.interface(), QStringLiteral("com.halvoro.Tamsindor.Widgets"));
  EXPECT_EQ(m.member(), QStringLiteral("ReloadAllTimelines"));
  EXPECT_TRUE(m.arguments().isEmpty());
  // The sender must be the process's shared session connection, not the widget's own.
  EXPECT_EQ(m.service(), QDBusConnection::sessionBus().baseService());

  QDBusConnection::disconnectFromBus(QStringLiteral("widget"));
}

}  // namespace

#include "test_dbus_widget_center.moc"
