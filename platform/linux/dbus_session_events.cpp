/*
 * Turns screen saver and logind signals into this object's own signals, provided they come from
 * the current owner of the service's name. On each connected bus the constructor first follows the
 * owners, then subscribes. A slot hands its effect as a closure to fromOwner, which runs it at
 * once for a known owner or parks it in waiting_ while askOwner asks the bus; the answer then runs
 * or drops what is parked. The owner maps are filled both by the watchers and by these answers.
 */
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
  session_ = sessionBus;
  QDBusConnection& session = session_;
  if (session.isConnected()) {
    hasSessionBus_ = true;
    // Entries 0 and 1 share a service, so 0 and 2 cover the table. An entry with another service
    // must be added here too, or changes of its owner go unfollowed.
    followOwners(session, {QString::fromLatin1(kScreenSavers[0].service), QString::fromLatin1(kScreenSavers[2].service)},
                 sessionOwners_);
    for (const ScreenSaverSource& s : kScreenSavers) {
      // The empty service name matches any sender, which leaves the check to fromOwner. The
      // trailing QDBusMessage parameter is what brings the slot the sender and the interface.
      session.connect(QString(), QString::fromLatin1(s.path), QString::fromLatin1(s.interface),
                      QStringLiteral("ActiveChanged"), this,
                      SLOT(screenSaverActiveChanged(bool, QDBusMessage)));
    }
  }

  system_ = systemBus;
  QDBusConnection& system = system_;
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
  // An empty newOwner means the name was given up; once stored, it makes the next signal fail the
  // direct match and ask the bus. The map is captured by reference, so it must live as long as
  // this object, as its member maps do.
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
          [&owners](const QString& service, const QString&, const QString& newOwner) {
            owners.insert(service, newOwner);
          });
  for (const QString& service : services) askOwner(bus, service, owners);
}

void DBusSessionEvents::askOwner(QDBusConnection& bus, const QString& service,
                                 QHash<QString, QString>& owners) {
  // One question serves all signals that arrive meanwhile. asking_ and waiting_ are keyed by the
  // service alone, not by the bus, so the same name must not be followed on both buses.
  if (asking_.contains(service)) return;
  asking_.insert(service);
  QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
  ask << service;
  auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this,
          [this, &owners, service](QDBusPendingCallWatcher* call) {
            const QDBusPendingReply<QString> reply = *call;
            // No owner is an error answer: the name is simply not taken.
            if (reply.isValid()) owners.insert(service, reply.value());
            // Cleared, and the queue moved out, before any closure runs: a receiver that spins the
            // event loop may let in another signal, which then starts its own question instead of
            // growing the list being walked.
            asking_.remove(service);
            // What waited for this answer is taken or dropped now, in the order it came.
            const std::vector<Waiting> waiting = std::move(waiting_[service]);
            waiting_.remove(service);
            // After an error answer this is whatever the map already held. With owner ":1.7", a
            // waiting signal from ":1.7" runs and one from ":1.9" is dropped; with no owner, all
            // are dropped.
            const QString owner = owners.value(service);
            for (const Waiting& w : waiting) {
              if (!owner.isEmpty() && w.sender == owner) w.act();
            }
            call->deleteLater();
          });
}

void DBusSessionEvents::fromOwner(QDBusConnection bus, QHash<QString, QString>& owners,
                                  const QString& service, const QDBusMessage& message,
                                  std::function<void()> act) {
  const QString owner = owners.value(service);
  // Even a known owner's signal queues behind earlier ones. If ActiveChanged(true) waited and the
  // false after it ran first, the false would be ignored as no change, and the late true would
  // leave locked_ set.
  const bool queued = waiting_.contains(service);
  if (!queued && !owner.isEmpty() && message.service() == owner) {
    act();
    return;
  }
  // A sender we do not (yet) know as the owner: the name may have been taken a moment ago, before
  // its change of owner reached us. Ask the bus, and decide when it answers.
  waiting_[service].push_back(Waiting{message.service(), std::move(act)});
  askOwner(bus, service, owners);
}

void DBusSessionEvents::screenSaverActiveChanged(bool active, const QDBusMessage& message) {
  // Each screen saver's interface is its well-known name.
  fromOwner(session_, sessionOwners_, message.interface(), message, [this, active] {
    // Compared when the closure runs, not when the signal arrives, because a closure queued
    // earlier may have changed locked_ in between. When one lock is announced at two paths, the
    // first true sets locked_ and the second stops here.
    if (active == locked_) return;
    locked_ = active;
    if (active) {
      Q_EMIT screenLocked();
    } else {
      Q_EMIT screenUnlocked();
    }
  });
}

void DBusSessionEvents::prepareForSleep(bool start, const QDBusMessage& message) {
  // logind's interface is org.freedesktop.login1.Manager, which is not its bus name, so the
  // service is passed explicitly rather than taken from the message.
  fromOwner(system_, systemOwners_, QString::fromLatin1(kLogindService), message, [this, start] {
    if (start) {
      Q_EMIT willSleep();
    } else {
      Q_EMIT didWake();
    }
  });
}

void DBusSessionEvents::prepareForShutdown(bool start, const QDBusMessage& message) {
  fromOwner(system_, systemOwners_, QString::fromLatin1(kLogindService), message, [this, start] {
    // false means a shutdown was cancelled: nothing ends.
    if (start) Q_EMIT sessionEnding();
  });
}

}  // namespace tamsindor
