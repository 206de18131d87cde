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
// fake a lock or a sleep. A missing bus leaves the rest working; a service that appears later
// is picked up.
#include <QDBusConnection>
#include <QObject>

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
  void screenSaverActiveChanged(bool active);
  void prepareForSleep(bool start);
  void prepareForShutdown(bool start);

 private:
  bool hasSessionBus_ = false;
  bool hasSystemBus_ = false;
  // Several services (and paths) may report the same lock: only changes are passed on.
  bool locked_ = false;
};

}  // namespace tamsindor
