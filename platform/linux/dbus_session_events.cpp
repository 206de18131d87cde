#include "platform/linux/dbus_session_events.h"

namespace tamsindor {
namespace {

struct ScreenSaverSource {
  const char* service;
  const char* path;
  const char* interface;
};

constexpr ScreenSaverSource kScreenSavers[] = {
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
};

constexpr char kLogindService[] = "org.freedesktop.login1";
constexpr char kLogindPath[] = "/org/freedesktop/login1";
constexpr char kLogindManager[] = "org.freedesktop.login1.Manager";

}  // namespace

DBusSessionEvents::DBusSessionEvents(QObject* parent)
    : DBusSessionEvents(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), parent) {}

DBusSessionEvents::DBusSessionEvents(const QDBusConnection& sessionBus,
                                     const QDBusConnection& systemBus, QObject* parent)
    : QObject(parent) {
  QDBusConnection session = sessionBus;
  if (session.isConnected()) {
    hasSessionBus_ = true;
    for (const ScreenSaverSource& s : kScreenSavers) {
      session.connect(QString::fromLatin1(s.service), QString::fromLatin1(s.path),
                      QString::fromLatin1(s.interface), QStringLiteral("ActiveChanged"), this,
                      SLOT(screenSaverActiveChanged(bool)));
    }
  }

  QDBusConnection system = systemBus;
  if (system.isConnected()) {
    hasSystemBus_ = true;
    const QString service = QString::fromLatin1(kLogindService);
    const QString path = QString::fromLatin1(kLogindPath);
    const QString interface = QString::fromLatin1(kLogindManager);
    system.connect(service, path, interface, QStringLiteral("PrepareForSleep"), this,
                   SLOT(prepareForSleep(bool)));
    system.connect(service, path, interface, QStringLiteral("PrepareForShutdown"), this,
                   SLOT(prepareForShutdown(bool)));
  }
}

void DBusSessionEvents::screenSaverActiveChanged(bool active) {
  if (active == locked_) return;
  locked_ = active;
  if (active) {
    Q_EMIT screenLocked();
  } else {
    Q_EMIT screenUnlocked();
  }
}

void DBusSessionEvents::prepareForSleep(bool start) {
  if (start) {
    Q_EMIT willSleep();
  } else {
    Q_EMIT didWake();
  }
}

void DBusSessionEvents::prepareForShutdown(bool start) {
  // false means a shutdown was cancelled: nothing ends.
  if (start) Q_EMIT sessionEnding();
}

}  // namespace tamsindor
