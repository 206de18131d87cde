#include "platform/linux/dbus_session_events.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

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
  // Owners first, signals second: the bus answers in that order, so every signal that reaches
  // us finds its sender's ownership already known.
  QDBusConnection session = sessionBus;
  if (session.isConnected()) {
    hasSessionBus_ = true;
    followOwners(session, {QString::fromLatin1(kScreenSavers[0].service), QString::fromLatin1(kScreenSavers[2].service)},
                 sessionOwners_);
    for (const ScreenSaverSource& s : kScreenSavers) {
      session.connect(QString(), QString::fromLatin1(s.path), QString::fromLatin1(s.interface),
                      QStringLiteral("ActiveChanged"), this,
                      SLOT(screenSaverActiveChanged(bool, QDBusMessage)));
    }
  }

  QDBusConnection system = systemBus;
  if (system.isConnected()) {
    hasSystemBus_ = true;
    followOwners(system, {QString::fromLatin1(kLogindService)}, systemOwners_);
    const QString path = QString::fromLatin1(kLogindPath);
    const QString interface = QString::fromLatin1(kLogindManager);
    system.connect(QString(), path, interface, QStringLiteral("PrepareForSleep"), this,
                   SLOT(prepareForSleep(bool, QDBusMessage)));
    system.connect(QString(), path, interface, QStringLiteral("PrepareForShutdown"), this,
                   SLOT(prepareForShutdown(bool, QDBusMessage)));
  }
}

void DBusSessionEvents::followOwners(QDBusConnection& bus, const QStringList& services,
                                     QHash<QString, QString>& owners) {
  auto* watcher = new QDBusServiceWatcher(this);
  watcher->setConnection(bus);
  watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
  watcher->setWatchedServices(services);
  // Owner changes reported from here on win over the answers to the first question below.
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [this, &owners](const QString& service, const QString&, const QString& newOwner) {
            owners.insert(service, newOwner);
            ownerChangeSeen_.insert(service);
          });
  for (const QString& service : services) {
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << service;
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, &owners, service](QDBusPendingCallWatcher* call) {
              const QDBusPendingReply<QString> reply = *call;
              // No owner yet is an error answer: the name is simply not taken.
              if (!ownerChangeSeen_.contains(service) && reply.isValid()) owners.insert(service, reply.value());
              call->deleteLater();
            });
  }
}

bool DBusSessionEvents::fromOwner(const QHash<QString, QString>& owners, const QString& service,
                                  const QDBusMessage& message) {
  const QString owner = owners.value(service);
  return !owner.isEmpty() && message.service() == owner;
}

void DBusSessionEvents::screenSaverActiveChanged(bool active, const QDBusMessage& message) {
  const QString service = message.interface();  // each screen saver's interface is its name
  if (!fromOwner(sessionOwners_, service, message)) return;
  if (active == locked_) return;
  locked_ = active;
  if (active) {
    Q_EMIT screenLocked();
  } else {
    Q_EMIT screenUnlocked();
  }
}

void DBusSessionEvents::prepareForSleep(bool start, const QDBusMessage& message) {
  if (!fromOwner(systemOwners_, QString::fromLatin1(kLogindService), message)) return;
  if (start) {
    Q_EMIT willSleep();
  } else {
    Q_EMIT didWake();
  }
}

void DBusSessionEvents::prepareForShutdown(bool start, const QDBusMessage& message) {
  if (!fromOwner(systemOwners_, QString::fromLatin1(kLogindService), message)) return;
  // false means a shutdown was cancelled: nothing ends.
  if (start) Q_EMIT sessionEnding();
}

}  // namespace tamsindor
