// The composition root: the one place that picks the real platform implementations and starts
// the application.
#include "platform/allocator.h"
#include <QApplication>
#include <QIcon>
#include <QUrl>
#include <cstdio>

#include "core/tracker.h"
#include "core/usage_clearing.h"
#include "platform/linux/dbus_notifier.h"
#include "platform/desktop.h"
#include "platform/linux/dbus_widget_center.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/unix_signal_watcher.h"
#include "platform/linux/x11_workspace.h"
#include "platform/linux/xdg_login_item.h"
#include "platform/login_item.h"
#include "platform/notifier.h"
#include "platform/widget_center.h"
#include "shell/components/style.h"
#include "shell/single_instance.h"
#include "shell/tamsindor_app.h"

int main(int argc, char** argv) {
  using namespace tamsindor;
  tuneAllocator();

  // Before the first window: the name is the class half of WM_CLASS, and the desktop-file name
  // ties our windows to com.halvoro.Tamsindor.desktop, which is how the tracker knows them as
  // this application's own.
  QApplication::setApplicationName(QStringLiteral("Tamsindor"));
  QApplication::setApplicationVersion(QStringLiteral(TAMSINDOR_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("com.halvoro.Tamsindor"));
  QApplication app(argc, argv);

  // One tracker per desktop session: a second launch hands over to the running one and ends.
  SingleInstance instance;
  // What happened goes to the standard output in one line each, for whoever started us (the run
  // command waits for one of these).
  if (instance.role() == SingleInstance::Role::secondary) {
    if (instance.activateRunningInstance()) {
      std::fputs("tamsindor: already running; its window was brought to the front\n", stdout);
      return 0;
    }
    std::fputs("tamsindor: another Tamsindor runs in this session but did not answer; nothing was started\n", stderr);
    return 1;
  }

  LinuxWorkspace workspace;
  X11IdleClock idleClock;
  MacOSActivityTracker::installPlatform(&workspace, &idleClock);
  DBusWidgetCenter widgetCenter;
  WidgetCenter::setShared(&widgetCenter);
  DBusNotifier notifier;
  Notifier::setShared(&notifier);
  LinuxDesktop desktop;
  Desktop::setShared(&desktop);
  XdgLoginItem loginItem;
  LoginItem::setShared(&loginItem);
  // A clearing of all data that the last run did not finish is finished before anything loads.
  usage::finishInterruptedClearing();

  applyDarkPalette(app);
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("com.halvoro.Tamsindor"), QIcon(QStringLiteral(":/app/com.halvoro.Tamsindor.svg"))));

  // What the tracker holds since its last flush is saved whenever the program ends: through its
  // own commands, a signal, or the end of the desktop session.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { MacOSActivityTracker::shared().flushForQuit(); });
  UnixSignalWatcher signalWatcher;
  QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, &app, [] {
    MacOSActivityTracker::shared().flushForQuit();
    QCoreApplication::quit();
  });

  int status = 0;
  {
    TamsindorApp::Options options;
    options.updateFeedUrl = QUrl(QStringLiteral(TAMSINDOR_UPDATE_FEED_URL));
    options.version = QStringLiteral(TAMSINDOR_VERSION);
    TamsindorApp tamsindor(std::move(options));
    QObject::connect(&instance, &SingleInstance::activationRequested, &tamsindor,
                     &TamsindorApp::bringMainWindowForward);
    tamsindor.start();
    std::fputs("tamsindor: started\n", stdout);
    std::fflush(stdout);
    status = QApplication::exec();
    // Leaving this scope closes the windows and the data store, which waits for or drops its
    // running loads, while everything they use still exists.
  }

  LoginItem::setShared(nullptr);
  Desktop::setShared(nullptr);
  Notifier::setShared(nullptr);
  WidgetCenter::setShared(nullptr);
  return status;
}
