// Screen lock, sleep, wake and shutdown as the workspace hears them on real D-Bus buses: the
// test session's private session bus, and a private system bus started here on which the test
// plays logind. The services are played by second connections of this process that own the
// well-known names, as the real ones do.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/dbus_session_events.h"
#include "platform/linux/linux_workspace.h"
#include "tests/support/event_loop.h"
#include "tests/support/session.h"

using namespace tamsindor;

using tamsindor::testing::pump;
using tamsindor::testing::waitUntil;

namespace {

using Events = std::vector<std::string>;

void record(WorkspaceEvents& w, Events& events) {
  QObject::connect(&w, &WorkspaceEvents::screenLocked, [&] { events.push_back("locked"); });
  QObject::connect(&w, &WorkspaceEvents::screenUnlocked, [&] { events.push_back("unlocked"); });
  QObject::connect(&w, &WorkspaceEvents::willSleep, [&] { events.push_back("willSleep"); });
  QObject::connect(&w, &WorkspaceEvents::didWake, [&] { events.push_back("didWake"); });
  QObject::connect(&w, &WorkspaceEvents::sessionEnding, [&] { events.push_back("sessionEnding"); });
}

void sendSignal(QDBusConnection& c, const char* path, const char* interface, const char* member, bool arg) {
  QDBusMessage m = QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(interface),
                                              QString::fromLatin1(member));
  m << arg;
  ASSERT_TRUE(c.send(m));
}

class DBusEventsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    // The process's system bus is this private one; it must be in place before anything asks
    // for the system bus for the first time.
    busDir_ = new QTemporaryDir;
    const QString config = busDir_->filePath(QStringLiteral("system.conf"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n"
                "  <type>system</type>\n"
                "  <listen>unix:dir=%1</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n"
                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n"
                "    <allow own=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n")
                .arg(busDir_->path())
                .toUtf8());
    f.close();
    daemon_ = new QProcess;
    daemon_->setProcessChannelMode(QProcess::SeparateChannels);
    daemon_->setStandardErrorFile(QProcess::nullDevice());
    daemon_->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                    QStringLiteral("--config-file=") + config});
    if (!daemon_->waitForStarted(5000)) return;
    waitUntil([] { return daemon_->canReadLine() || daemon_->state() != QProcess::Running; });
    systemAddress_ = QString::fromUtf8(daemon_->readLine()).trimmed();
    if (!systemAddress_.isEmpty()) qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemAddress_.toUtf8());
  }

  static void TearDownTestSuite() {
    if (daemon_) {
      daemon_->terminate();  // by its own PID
      if (!daemon_->waitForFinished(3000)) {
        daemon_->kill();
        daemon_->waitForFinished();
      }
    }
    delete daemon_;
    daemon_ = nullptr;
    delete busDir_;
    busDir_ = nullptr;
  }

  void SetUp() override {
    TAMSINDOR_NEEDS_SESSION(!qEnvironmentVariableIsEmpty("DISPLAY"), "no test session (run under the test session)");
    sessionAddress_ = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    TAMSINDOR_NEEDS_SESSION(!sessionAddress_.isEmpty() && !sessionAddress_.startsWith(QLatin1String("disabled:")),
                            "no session bus");
    ASSERT_FALSE(systemAddress_.isEmpty()) << "the private system bus did not start";
  }

  // A connection of its own, optionally owning `name`.
  static QDBusConnection serviceConnection(const QString& address, const QString& connectionName,
                                           const QString& wellKnownName = {}) {
    QDBusConnection c = QDBusConnection::connectToBus(address, connectionName);
    EXPECT_TRUE(c.isConnected()) << connectionName.toStdString();
    if (!wellKnownName.isEmpty()) {
      EXPECT_TRUE(c.registerService(wellKnownName)) << wellKnownName.toStdString();
    }
    return c;
  }

  void TearDown() override {
    for (const char* name : {"screensaver", "gnome-screensaver", "stranger", "logind", "stranger-system"})
      QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
  }

  static inline QTemporaryDir* busDir_ = nullptr;
  static inline QProcess* daemon_ = nullptr;
  static inline QString systemAddress_;
  QString sessionAddress_;
};

TEST_F(DBusEventsTest, ScreenSaversLockAndUnlockOncePerChangeFromTheirOwnersOnly) {
  LinuxWorkspace workspace;
  ASSERT_TRUE(workspace.bus().hasSessionBus());
  Events events;
  record(workspace, events);

  // A program that does not own the name cannot lock the screen for the tracker.
  QDBusConnection stranger = serviceConnection(sessionAddress_, QStringLiteral("stranger"));
  sendSignal(stranger, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", true);
  pump(300);
  EXPECT_TRUE(events.empty());

  // The services appear after the workspace started listening.
  QDBusConnection freedesktop =
      serviceConnection(sessionAddress_, QStringLiteral("screensaver"), QStringLiteral("org.freedesktop.ScreenSaver"));
  QDBusConnection gnome =
      serviceConnection(sessionAddress_, QStringLiteral("gnome-screensaver"), QStringLiteral("org.gnome.ScreenSaver"));
  sendSignal(freedesktop, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", true);
  ASSERT_TRUE(waitUntil([&] { return events.size() == 1; }));
  // The same lock told again on the other path and by the other service changes nothing.
  sendSignal(freedesktop, "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", true);
  sendSignal(gnome, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", true);
  pump(200);
  sendSignal(freedesktop, "/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", false);
  ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
  sendSignal(gnome, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", true);
  ASSERT_TRUE(waitUntil([&] { return events.size() == 3; }));
  sendSignal(gnome, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", false);
  ASSERT_TRUE(waitUntil([&] { return events.size() == 4; }));
  pump(200);
  EXPECT_EQ(events, (Events{"locked", "unlocked", "locked", "unlocked"}));
}

// A screen saver that takes its name while we are still starting (both launched at login) must
// be heard from its first signal on: repeated, since the window is a few milliseconds wide.
TEST_F(DBusEventsTest, AScreenSaverStartingTogetherWithUsIsHeard) {
  for (int round = 0; round < 8; ++round) {
    LinuxWorkspace workspace;
    Events events;
    record(workspace, events);
    QDBusConnection saver =
        serviceConnection(sessionAddress_, QStringLiteral("screensaver"), QStringLiteral("org.freedesktop.ScreenSaver"));
    sendSignal(saver, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", true);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 1; })) << "round " << round;
    sendSignal(saver, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", false);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; })) << "round " << round;
    EXPECT_EQ(events, (Events{"locked", "unlocked"}));
    QDBusConnection::disconnectFromBus(QStringLiteral("screensaver"));
    pump(50);
  }
}

TEST_F(DBusEventsTest, LogindSleepWakeAndShutdownFromTheSystemBus) {
  LinuxWorkspace workspace;
  ASSERT_TRUE(workspace.bus().hasSystemBus());
  Events events;
  record(workspace, events);

  QDBusConnection stranger = serviceConnection(systemAddress_, QStringLiteral("stranger-system"));
  sendSignal(stranger, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", true);
  pump(300);
  EXPECT_TRUE(events.empty());

  QDBusConnection logind =
      serviceConnection(systemAddress_, QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"));
  const char* path = "/org/freedesktop/login1";
  const char* manager = "org.freedesktop.login1.Manager";
  sendSignal(logind, path, manager, "PrepareForSleep", true);
  sendSignal(logind, path, manager, "PrepareForSleep", false);
  sendSignal(logind, path, manager, "PrepareForShutdown", false);  // a cancelled shutdown
  sendSignal(logind, path, manager, "PrepareForShutdown", true);
  ASSERT_TRUE(waitUntil([&] { return events.size() >= 3; }));
  pump(200);
  EXPECT_EQ(events, (Events{"willSleep", "didWake", "sessionEnding"}));

  // The application quitting ends the session as well.
  events.clear();
  ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
  EXPECT_EQ(events, (Events{"sessionEnding"}));
}

}  // namespace
