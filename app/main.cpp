// The composition root: the one place that picks the real platform implementations and starts
// the application.
#include "app/screens.h"
#include "platform/allocator.h"
#include <xcb/xcb.h>

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "core/data_store.h"
#include "core/past_days.h"
#include "core/stores.h"
#include "core/tracker.h"
#include "core/usage_clearing.h"
#include "core/work_pools.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/linux/dbus_notifier.h"
#include "platform/linux/dbus_widget_center.h"
#include "platform/linux/keychain_secret_store.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/unix_signal_watcher.h"
#include "platform/linux/x11_workspace.h"
#include "platform/linux/xdg_login_item.h"
#include "platform/login_item.h"
#include "platform/notifier.h"
#include "platform/secret_store.h"
#include "platform/tracking_lock.h"
#include "platform/widget_center.h"
#include "reports/notion_publisher.h"
#include "reports/notion_service.h"
#include "screens/reports/save_chooser.h"
#include "shell/components/storage_notice.h"
#include "draw/style.h"
#include "shell/single_instance.h"
#include "shell/tamsindor_app.h"

namespace {

// Without an X display Qt aborts with advice to reinstall; say what is missing instead. Only
// the X11 platform is checked: another one asked for by name reports for itself.
bool x11DisplayOpens() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && !platform.startsWith("xcb")) return true;
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  const bool ok = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return ok;
}

// How often an instance that only shows the data checks whether the other session's tracking
// has ended, so that it can take over.
constexpr int kTrackingLockRetryMilliseconds = 15000;
// How long quitting waits for background loads to stop.
constexpr int kQuitWaitMilliseconds = 3000;

}  // namespace

int main(int argc, char** argv) {
  using namespace tamsindor;
  tuneAllocator();

  if (!x11DisplayOpens()) {
    const QByteArray display = qgetenv("DISPLAY");
    std::fprintf(stderr, "Tamsindor needs an X11 desktop session: %s.\n",
                 display.isEmpty() ? "DISPLAY is not set"
                                   : qPrintable(QStringLiteral("the display \"%1\" cannot be opened").arg(QString::fromLocal8Bit(display))));
    return 1;
  }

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

  // One tracker per data folder, whatever the desktop session: a second session shows the data
  // and says that tracking runs elsewhere, and takes over once that tracking ends.
  const QString standardPath = Defaults::standardPath();
  TrackingLock trackingLock(standardPath.isEmpty() ? QString() : QFileInfo(standardPath).absolutePath());
  const bool tracking = trackingLock.tryAcquire();
  // Where the stores report whether their writes reach the disk; it outlives them.
  StoreHealth storeHealth;
  // What the windows tell about where the data goes: this one, handed to every surface showing it.
  StorageNotice storageNotice(storeHealth);
  // A lock file that cannot be opened or locked keeps this session from tracking as well (another
  // session may be tracking unseen); the user is told why, once on standard error and for as
  // long as it lasts in the windows.
  bool lockProblemTold = false;
  const auto showLockState = [&trackingLock, &lockProblemTold, &storageNotice](bool held) {
    storageNotice.setTrackingElsewhere(!held && trackingLock.problem().isEmpty());
    storageNotice.setTrackingLockProblem(trackingLock.path(), held ? QString() : trackingLock.problem());
    if (held || trackingLock.problem().isEmpty() || lockProblemTold) return;
    lockProblemTold = true;
    std::fprintf(stderr, "Tamsindor: %s It tries again every %d seconds.\n",
                 qPrintable(StorageNotice::trackingLockText(trackingLock.path(), trackingLock.problem())),
                 kTrackingLockRetryMilliseconds / 1000);
  };
  showLockState(tracking);
  if (!tracking && trackingLock.problem().isEmpty()) {
    std::fprintf(stderr, "Tamsindor: tracking runs in another session; this one only shows the data.\n");
  }

  LinuxWorkspace workspace;
  X11IdleClock idleClock;
  DBusWidgetCenter widgetCenter;
  DBusNotifier notifier;
  LinuxDesktop desktop;
  KeychainSecretStore secretStore;
  XdgLoginItem loginItem;
  // The two stores of the process, and the past days read from them: everything below is handed
  // these, and all of it ends before they close.
  Defaults standardStore(Defaults::standardPath(), false, &storeHealth);
  Defaults suiteStore(Defaults::appGroupPath(), false, &storeHealth);
  const Stores stores(standardStore, suiteStore);
  PastDays pastDays(stores);
  Defaults& store = stores.standard();
  // The suite as it is now: the standard defaults serve the screens when it cannot be opened.
  Defaults& suite = stores.suite();
  // The one Notion client: the settings screen connects it, the reports screen sends through it.
  reports::NotionService notion(secretStore, store, reports::NotionService::Options{});
  reports::NotionServicePublisher notionPublisher(notion);
  reports::FileDialogSaveChooser saveChooser;
  // A clearing of all data that the last run did not finish is finished before anything loads.
  usage::finishInterruptedClearing(pastDays);

  // The one tracker: it tracks at once, or only watches while another session tracks, and takes
  // over once that tracking ends.
  ActivityTracker tracker(workspace, idleClock, pastDays,
                          tracking ? ActivityTracker::Mode::tracking : ActivityTracker::Mode::watching);
  QTimer trackingLockRetry;
  if (!tracking) {
    trackingLockRetry.setInterval(kTrackingLockRetryMilliseconds);
    QObject::connect(&trackingLockRetry, &QTimer::timeout,
                     [&trackingLock, &trackingLockRetry, &tracker, showLockState] {
                       const bool held = trackingLock.tryAcquire();
                       showLockState(held);
                       if (!held) return;
                       trackingLockRetry.stop();
                       tracker.startTracking();
                     });
    trackingLockRetry.start();
  }

  applyDarkPalette(app);
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("com.halvoro.Tamsindor"), QIcon(QStringLiteral(":/app/com.halvoro.Tamsindor.svg"))));

  // What the tracker holds since its last flush is saved whenever the program ends: through its
  // own commands, a signal, or the end of the desktop session.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, [&tracker] { tracker.flushForQuit(); });
  UnixSignalWatcher signalWatcher;
  QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, &app, [&tracker] {
    tracker.flushForQuit();
    QCoreApplication::quit();
  });

  int status = 0;
  {
    TamsindorApp::Options options;
    options.updateFeedUrl = QUrl(QStringLiteral(TAMSINDOR_UPDATE_FEED_URL));
    options.version = QStringLiteral(TAMSINDOR_VERSION);
    options.screens = applicationScreens(Services{store, suite, desktop, loginItem, notion, notionPublisher,
                                                  saveChooser, storageNotice, tracker});
    // The application's store: it follows the tracker's flushes, refreshes every minute and
    // loads at once; its alerts go to the desktop's notifications, and it asks the widget to
    // redraw.
    options.makeDataStore = [&tracker, &notifier, &widgetCenter] {
      DataStore::Options storeOptions;
      storeOptions.tracker = &tracker;
      storeOptions.notifier = &notifier;
      storeOptions.widgetCenter = &widgetCenter;
      return new DataStore(std::move(storeOptions));
    };
    TamsindorApp tamsindor(store, notifier, storageNotice, std::move(options));
    QObject::connect(&instance, &SingleInstance::activationRequested, &tamsindor,
                     &TamsindorApp::bringMainWindowForward);
    tamsindor.start();
    // A token that an earlier version kept in plain text moves into the keyring at the first
    // chance, once the window is up, not only at the next send.
    QTimer::singleShot(0, &tamsindor, [&notion] { notion.migrateLegacyToken(); });
    std::fputs("tamsindor: started\n", stdout);
    std::fflush(stdout);
    status = QApplication::exec();
    // Leaving this scope closes the windows and the data store; loads still running are told to
    // stop and publish nothing.
  }

  // They end at their next step, within milliseconds, and must end before the stores they read
  // close. One that does not (a store locked by another program) is not waited for: everything
  // recorded is saved already, so the process ends at once, without tearing the stores down
  // under it.
  if (!work::waitForIdle(QDeadlineTimer(kQuitWaitMilliseconds))) {
    std::fputs("Tamsindor: a background load did not stop in time; quitting without it\n", stderr);
    std::fflush(stderr);
    std::_Exit(status);
  }

  return status;
}
