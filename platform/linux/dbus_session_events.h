#pragma once
// Screen lock, sleep and the end of the session, as the desktop announces them over D-Bus.
//
// Session bus: ActiveChanged(b) of org.freedesktop.ScreenSaver (at /org/freedesktop/ScreenSaver
// and /ScreenSaver) and of org.gnome.ScreenSaver (/org/gnome/ScreenSaver) give screenLocked and
// screenUnlocked. An active screen saver counts as locked whether or not it asks for a
// password: it blanks or covers the screens because no one is using the computer, and that
// time must not go to the application behind it. So screens going dark are reported as a lock,
// and willSleep/didWake mean the whole system only.
//
// System bus: logind's PrepareForSleep(b) gives willSleep (true) and didWake (false);
// PrepareForShutdown(true) gives sessionEnding. The Lock and Unlock signals of logind sessions
// are not used: they ask the screen locker to act and say nothing about whether it did; the
// locker's own ActiveChanged reports the state.
//
// Only the owner of each well-known name is listened to, so another program on the bus cannot
// fake a lock or a sleep. The owners are followed here (their current owner asked once, then
// every change of owner), and the signals are matched by interface alone and checked against
// that owner: a service that takes its name at the very moment this object starts, or later,
// is heard from its first signal on. A missing bus leaves the rest working.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace tamsindor {

class DBusSessionEvents : public QObject {
  Q_OBJECT

 public:
  // Listens on the session and system buses of the process.
  explicit DBusSessionEvents(QObject* parent = nullptr);
  DBusSessionEvents(const QDBusConnection& sessionBus, const QDBusConnection& systemBus,
                    QObject* parent = nullptr);

  bool hasSessionBus() const { return hasSessionBus_; }
  bool hasSystemBus() const { return hasSystemBus_; }

 Q_SIGNALS:
  void screenLocked();
  void screenUnlocked();
  void willSleep();
  void didWake();
  void sessionEnding();

 private Q_SLOTS:
  void screenSaverActiveChanged(bool active, const QDBusMessage& message);
  void prepareForSleep(bool start, const QDBusMessage& message);
  void prepareForShutdown(bool start, const QDBusMessage& message);

 private:
  struct Waiting {
    QString sender;
    std::function<void()> act;
  };

  // Follows the owner of each of `services` on `bus` in `owners`.
  void followOwners(QDBusConnection& bus, const QStringList& services, QHash<QString, QString>& owners);
  // Asks the bus who owns `service` (once at a time); the answer settles what waits for it.
  void askOwner(QDBusConnection& bus, const QString& service, QHash<QString, QString>& owners);
  // Runs `act` when `message` comes from the owner of `service`, now or once the bus has said so.
  void fromOwner(QDBusConnection bus, QHash<QString, QString>& owners, const QString& service,
                 const QDBusMessage& message, std::function<void()> act);

  QDBusConnection session_{QString()};
  QDBusConnection system_{QString()};
  QHash<QString, QString> sessionOwners_;
  QHash<QString, QString> systemOwners_;
  // Services whose owner is being asked, and the signals that wait for the answer, in order.
  QSet<QString> asking_;
  QHash<QString, std::vector<Waiting>> waiting_;
  bool hasSessionBus_ = false;
  bool hasSystemBus_ = false;
  // Several services (and paths) may report the same lock: only changes are passed on.
  bool locked_ = false;
};

}  // namespace tamsindor
