#include "platform/linux/diagnostics.h"
#include "platform/linux/linux_workspace.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QtDebug>

#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace tamsindor {

LinuxWorkspace::LinuxWorkspace(QObject* parent)
    : WorkspaceEvents(parent), x11_(new X11Workspace(this)), bus_(new DBusSessionEvents(this)) {
  connect(x11_, &WorkspaceEvents::applicationActivated, this, &WorkspaceEvents::applicationActivated);
  connect(bus_, &DBusSessionEvents::screenLocked, this, &WorkspaceEvents::screenLocked);
  connect(bus_, &DBusSessionEvents::screenUnlocked, this, &WorkspaceEvents::screenUnlocked);
  connect(bus_, &DBusSessionEvents::willSleep, this, &WorkspaceEvents::willSleep);
  connect(bus_, &DBusSessionEvents::didWake, this, &WorkspaceEvents::didWake);
  connect(bus_, &DBusSessionEvents::sessionEnding, this, &WorkspaceEvents::sessionEnding);

  if (QCoreApplication* app = QCoreApplication::instance()) {
    connect(app, &QCoreApplication::aboutToQuit, this, &WorkspaceEvents::sessionEnding);
#if QT_CONFIG(sessionmanager)
    if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
      // The session manager asks every program to save before the desktop session ends.
      connect(gui, &QGuiApplication::commitDataRequest, this,
              [this](QSessionManager&) { Q_EMIT sessionEnding(); });
    }
#endif
  }

  QStringList missing;
  if (!x11_->isAvailable()) missing << QStringLiteral("no X display: applications are not followed");
  if (!bus_->hasSessionBus()) missing << QStringLiteral("no session bus: screen locks are not seen");
  if (!bus_->hasSystemBus()) missing << QStringLiteral("no system bus: sleep and wake are not seen");
  if (!missing.isEmpty()) qCInfo(lcTamsindorPlatform, "Tracking with what is there (%s).", qUtf8Printable(missing.join(u"; ")));
}

LinuxWorkspace::~LinuxWorkspace() = default;

std::optional<RunningApplication> LinuxWorkspace::frontmostApplication() const {
  return x11_->frontmostApplication();
}

}  // namespace tamsindor
