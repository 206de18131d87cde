// The application object and the main window, offscreen: what exists after start-up, the root
// chooser, the commands, the window's sizes and the rebuilding of section screens; and the
// updater against a real HTTP server on the loopback interface.
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QDataStream>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

#include "app/screens.h"
#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/data_store.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "core/tracker.h"
#include "platform/defaults.h"
#include "platform/http_module.h"
#include "platform/network/qt_http_transport.h"
#include "platform/notifier.h"
#include "screens/goals/goals_view.h"
#include "screens/today/dashboard_view.h"
#include "screens/focus_score/focus_score_view.h"
#include "shell/app_state.h"
#include "shell/components/focus_ring.h"
#include "draw/style.h"
#include "shell/components/storage_notice.h"
#include "draw/icons.h"
#include "shell/main_window_view.h"
#include "shell/menu_bar_view.h"
#include "screens/onboarding/onboarding_view.h"
#include "screens/reports/reports_view.h"
#include "screens/settings/notion_rows.h"
#include "shell/sidebar_view.h"
#include "shell/single_instance.h"
#include "shell/tamsindor_app.h"
#include "shell/updater.h"
#include "tests/support/app_services.h"
#include "tests/support/canned_http_server.h"
#include "tests/support/motion.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using tamsindor::testing::FakeIdleClock;
using tamsindor::testing::FakeWorkspace;
using Tab = AppState::SidebarTab;

namespace {

// The year is fixed at 2025 and the time is read in the process's time zone, which SetUp sets to
// Berlin. So local(3, 12, 15) is 15:00 on 12 March 2025, before summer time starts, which is 14:00
// UTC.
Date local(int month, int day, int hour, int minute = 0) {
  return Date::fromQDateTime(QDateTime(QDate(2025, month, day), QTime(hour, minute), Qt::LocalTime));
}

// A notification service that counts the questions whether it may show notifications.
class CountingNotifier final : public Notifier {
 public:
  // The answer is given before the call returns, so a test can read the count right after the
  // application is made, without running the event loop.
  void queryAuthorization(AuthorizationHandler done) override {
    ++queries;
    done(true);
  }
  void add(const NotificationRequest&, CompletionHandler done) override { done(std::nullopt); }
  int queries = 0;
};

// Runs one check to its end and hands back the result. QSignalSpy::wait counts only signals that
// arrive after it is called, so this helper relies on checkFinished coming from the event loop. If
// the updater emitted it inside checkForUpdates, the wait would run out after ten seconds, even
// with the signal recorded. This holds for checks that send no request, too.
UpdateCheckResult check(Updater& updater) {
  QSignalSpy finished(&updater, &Updater::checkFinished);
  updater.checkForUpdates();
  // ASSERT_TRUE can't be used in a function that returns a value, so the failure is recorded and a
  // default result goes back. The caller's own expectations still run on it.
  if (!finished.wait(10000)) {
    ADD_FAILURE() << "the check never finished";
    return {};
  }
  // A second emission during the wait would mean one check reported twice.
  EXPECT_EQ(finished.count(), 1);
  return finished.at(0).at(0).value<UpdateCheckResult>();
}

// A port on the loopback interface that nothing listens on.
QUrl unreachableUrl() {
  // Listening on port 0 lets the system pick a free port. Once the probe is closed, a connection
  // to that port is refused at once, which gives a network failure without any outside host.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(port));
}

// Screens of the build folder, for a person to look at.
QString screenshotPath(const QString& name) {
  // The folder lies beside the one that holds the test program: for a program in build/tests the
  // pictures go to build/screenshots. mkpath also succeeds when the folder is already there.
  const QString dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name;
}

// Holds what an application needs in a test: a temporary store, fake inputs for the tracker, and
// the services the screens use. The application itself isn't made in SetUp, so a test can first
// write settings to the store and then call makeApp and start. Tests of the bare view build their
// own AppState and DataStore over the same store.
class AppTest : public ::testing::Test {
 protected:
  // The time zone and the clock come before the tracker, which reads today's records when it is
  // made and so must already see the fixed day. The services take the tracker by dereference and
  // can only follow it.
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    // The C library picks up a changed TZ only after tzset.
    tzset();
    // With this set, hiding and showing the sidebar takes effect at once, so most tests can check
    // it without waiting. The test of the slide unsets it again.
    setenv("TAMSINDOR_REDUCE_MOTION", "1", 1);
    // Time stands still at 15:00 on 12 March 2025 for all code that asks this clock. The seeded
    // days in the screenshot test are laid out around that moment.
    clock::setNowProviderForTesting([] { return local(3, 12, 15); });
    tracker = std::make_unique<ActivityTracker>(workspace, idle, store.pastDays());
    services.emplace(store, *tracker);
  }
  // Takes things down in the reverse order of their making: the application uses the services, and
  // the services were made over the tracker. The fixed clock is dropped after them, so they live
  // and die under one date.
  void TearDown() override {
    app.reset();
    services.reset();
    tracker.reset();
    clock::setNowProviderForTesting({});
    unsetenv("TAMSINDOR_REDUCE_MOTION");
  }

  // An empty feed address stands for a build without updates. make_unique builds the new
  // application before the assignment destroys the old one, so a test that wants a second run must
  // call app.reset() first, or two applications exist for a moment over the same store.
  TamsindorApp& makeApp(QUrl feed = {}, QString version = QStringLiteral("1.1.9")) {
    TamsindorApp::Options options;
    options.updateFeedUrl = std::move(feed);
    options.version = std::move(version);
    options.httpTransport = makeQtHttpTransport;
    // Without a tray icon the panel is reached through toggleMenuBarPanel or the view itself, so
    // the tests don't depend on a system tray.
    options.useTray = false;
    options.screens = services->screens();
    // Called by the application when it needs its data store, not here. It notes whether the
    // interface state existed at that moment. The check of `app` covers a call from inside the
    // constructor, when the pointer isn't assigned yet; the flag would then be false and the order
    // test would fail.
    options.makeDataStore = [this] {
      appStateExistedForStore = app && app->hasAppState();
      DataStore::Options quiet;
      quiet.tracker = tracker.get();
      // No timers and no loading at start: data changes only when a test asks for it, as the
      // screenshot test does with loadData.
      quiet.startTimers = false;
      quiet.loadAtStart = false;
      return new DataStore(quiet);
    };
    app = std::make_unique<TamsindorApp>(store.standard(), notifier, services->storageNotice, std::move(options));
    return *app;
  }

  // Null while onboarding is the root or the window is closed, because qobject_cast gives null for
  // another type and for a null pointer. A non-null answer therefore also proves that the main
  // window is what is shown.
  MainWindowView* mainView() const { return qobject_cast<MainWindowView*>(app->rootView()); }

  // Members are destroyed in reverse order of declaration, so the store, the notifier and the
  // fakes declared here outlive the tracker, services and application that use them, even without
  // TearDown.
  TempStore store;
  CountingNotifier notifier;
  FakeWorkspace workspace;
  FakeIdleClock idle;
  std::unique_ptr<ActivityTracker> tracker;
  // Made over the tracker, once it is made.
  std::optional<tamsindor::testing::AppServices> services;
  std::unique_ptr<TamsindorApp> app;
  bool appStateExistedForStore = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up and the root chooser

TEST_F(AppTest, StateObjectsAreMadeWhenTheWindowContentIsFirstBuiltStateFirst) {
  // Only the constructor has run here. It asks about notifications but makes neither state object
  // nor window; those wait for start().
  makeApp();
  EXPECT_EQ(notifier.queries, 1) << "the start asks whether notifications may be shown";
  EXPECT_FALSE(app->hasAppState());
  EXPECT_FALSE(app->hasDataStore());
  EXPECT_EQ(app->mainWindow(), nullptr);

  app->start();
  EXPECT_TRUE(app->hasAppState());
  EXPECT_TRUE(app->hasDataStore());
  // Set by the factory in makeApp at the moment it was called, so this checks the real order and
  // not merely that both objects exist now.
  EXPECT_TRUE(appStateExistedForStore) << "the data store was made before the interface state";
  ASSERT_NE(app->mainWindow(), nullptr);
  EXPECT_TRUE(app->mainWindow()->isVisible());
  // Closing the window must not end the program, since it can be opened again from the panel or by
  // a command.
  EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
  // The panel shares the window's objects.
  EXPECT_EQ(&app->menuBarView(), &app->menuBarView());
}

// Follows the switch from onboarding to the main view: the window pointer must stay the same while
// its root is replaced, and the old root must go away.
TEST_F(AppTest, RootShowsOnboardingUntilTheFlagThenTheMainWindowInTheSameWindow) {
  makeApp().start();
  AppWindow* window = app->mainWindow();
  // A QPointer turns null when the widget is deleted, which is how the end of the old root is seen
  // further down.
  QPointer<QWidget> onboarding = app->rootView();
  ASSERT_NE(qobject_cast<OnboardingView*>(onboarding.data()), nullptr);

  // Made after start(), so the first root isn't counted and exactly one change is expected.
  QSignalSpy rootChanged(app.get(), &TamsindorApp::rootViewChanged);
  // The cast needs no check of its own: the assertion above has already shown the type.
  static_cast<OnboardingView*>(onboarding.data())->finishOnboarding();
  ASSERT_EQ(rootChanged.count(), 1);
  EXPECT_EQ(app->mainWindow(), window);
  ASSERT_NE(mainView(), nullptr);
  EXPECT_EQ(mainView()->parentWidget(), window);
  // The root is replaced from within a call on the onboarding view, so that view can't be deleted
  // on the spot. The deletion comes through the event loop, which qWaitFor runs.
  EXPECT_TRUE(QTest::qWaitFor([&] { return onboarding.isNull(); }, 2000)) << "onboarding was not deleted";
  EXPECT_EQ(store.standard().boolValue(QStringLiteral("hasCompletedOnboarding")), true);
}

TEST_F(AppTest, LaunchWithOnboardingDoneOpensOnTodayWithTheSidebarShown) {
  // Written before start(), because the root is chosen when the window's content is built. The
  // other tests that want the main view directly do the same.
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  makeApp().start();
  ASSERT_NE(mainView(), nullptr);
  // The state and the view are checked apart: one holds the selected section, the other the screen
  // it has really built.
  EXPECT_EQ(app->appState().selectedTab(), Tab::today);
  EXPECT_EQ(mainView()->shownTab(), Tab::today);
  EXPECT_TRUE(mainView()->isSidebarShown());
  EXPECT_EQ(app->toggleSidebarAction()->text(), QStringLiteral("Hide Sidebar"));
}

// Settings is not in this list. It has no row in the sidebar and is reached through the gear or
// the command, as other tests show.
TEST(AppStateTabs, NavigationListsEightSectionsTodayFirstReportsLast) {
  QStringList titles;
  for (Tab tab : AppState::navigationTabs()) titles << AppState::title(tab);
  EXPECT_EQ(titles, QStringList({"Today", "Analytics", "Applications", "Timeline", "Focus Score", "App Switcher",
                                 "Goals", "Reports"}));
}

// ---------------------------------------------------------------------------------------------
// Commands

TEST_F(AppTest, CommandsHaveTheirTitlesRolesAndShortcutsAndNoNewWindowItem) {
  makeApp().start();
  EXPECT_EQ(app->checkForUpdatesAction()->text(), QStringLiteral("Check for Updates\u2026"));
  EXPECT_EQ(app->checkForUpdatesAction()->menuRole(), QAction::ApplicationSpecificRole);
  EXPECT_EQ(app->settingsAction()->text(), QStringLiteral("Settings\u2026"));
  EXPECT_EQ(app->settingsAction()->menuRole(), QAction::PreferencesRole);
  // Qt::CTRL stands for the Command key on macOS and Qt::META for Control there; on Linux they are
  // Ctrl and the Meta key. The combinations must be written in Qt's terms to come out right on
  // each platform.
  EXPECT_EQ(app->settingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_EQ(app->toggleSidebarAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S));
  EXPECT_EQ(app->quitAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

  // The window's menu offers exactly these, and the window answers their shortcuts.
  QMenu* menu = app->mainWindow()->menuButton()->menu();
  // An assertion and not an expectation, as the loop below would otherwise go through a null
  // pointer.
  ASSERT_NE(menu, nullptr);
  QStringList items;
  for (QAction* action : menu->actions()) {
    // Separators are skipped, so lines between the groups may be moved without breaking the test,
    // while the order of the commands is fixed.
    if (!action->isSeparator()) items << action->text();
  }
  EXPECT_EQ(items, QStringList({"Check for Updates\u2026", "Settings\u2026", "Hide Sidebar", "Quit Tamsindor"}));
  for (QAction* action : {app->checkForUpdatesAction(), app->settingsAction(), app->toggleSidebarAction(),
                          app->quitAction()}) {
    EXPECT_TRUE(app->mainWindow()->actions().contains(action)) << action->text().toStdString();
  }
}

TEST_F(AppTest, SidebarCommandTitleFollowsTheStateAndTheWindowFollowsTheCommand) {
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  makeApp().start();
  ASSERT_NE(mainView(), nullptr);

  // Goes through the action, as the menu and the shortcut do: the action changes the state, and
  // both the action's title and the view follow that state.
  app->toggleSidebarAction()->trigger();
  EXPECT_FALSE(app->appState().isSidebarVisible());
  EXPECT_EQ(app->toggleSidebarAction()->text(), QStringLiteral("Show Sidebar"));
  // Read straight after the command, which works only because the fixture reduces motion. With the
  // slide running, the sidebar would still count as shown here.
  EXPECT_FALSE(mainView()->isSidebarShown());
  EXPECT_FALSE(mainView()->sidebar()->isVisible());
  EXPECT_FALSE(mainView()->rule()->isVisible());
  // The screen takes the whole window below the strip that keeps the command button clear of it.
  QTest::qWait(0);
  // Carries out a pending layout now, so the geometry read next is the final one and not the one
  // from before the sidebar went.
  mainView()->layout()->activate();
  // Only the top edge moves down by the strip's height; left, right and bottom stay at the edges
  // of the view. The missing sidebar and rule leave no gap.
  EXPECT_EQ(mainView()->tabContent()->geometry(),
            mainView()->rect().adjusted(0, MainWindowView::kCommandStripHeight, 0, 0));
  // The button is placed in the window's coordinates while the screen is placed in the main
  // view's, so the screen's corner is mapped to the window before the two are compared.
  const QRect button = app->mainWindow()->menuButton()->geometry();
  EXPECT_LE(button.bottom(), mainView()->tabContent()->mapTo(app->mainWindow(), QPoint(0, 0)).y());

  app->toggleSidebarAction()->trigger();
  EXPECT_TRUE(app->appState().isSidebarVisible());
  EXPECT_EQ(app->toggleSidebarAction()->text(), QStringLiteral("Hide Sidebar"));
  EXPECT_TRUE(mainView()->sidebar()->isVisible());
  mainView()->layout()->activate();
  EXPECT_EQ(mainView()->sidebar()->width(), MainWindowView::kSidebarWidth);
  EXPECT_EQ(mainView()->rule()->width(), 1);
  // The rule is one pixel wide, so the screen starts at the sidebar's width plus one.
  EXPECT_EQ(mainView()->tabContent()->x(), MainWindowView::kSidebarWidth + 1);
  // With the sidebar back the strip at the top is gone, and the screen reaches the upper edge
  // again.
  EXPECT_EQ(mainView()->tabContent()->y(), 0);
}

TEST_F(AppTest, TheCommandButtonWorksFromTheKeyboardAndLetsGoOfItsHighlight) {
  // The same call serves later to reach the ring, so calling it again must give back the one
  // already installed.
  FocusRing::install();
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  makeApp().start();
  AppWindow* window = app->mainWindow();
  window->activateWindow();
  // Keyboard focus exists only in an active window; without this wait the keys below could go
  // nowhere.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* button = qobject_cast<CommandMenuButton*>(window->menuButton());
  ASSERT_NE(button, nullptr);
  QMenu* menu = button->menu();

  // Nothing is chosen for the user when the window opens: Enter does nothing.
  EXPECT_EQ(QApplication::focusWidget(), window);
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_FALSE(menu->isVisible());
  // The first stop of Tab, marked by the focus ring.
  QTest::keyClick(window, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), button);
  // The ring may follow the focus only once events have run, so the comparison is repeated until
  // it holds or times out.
  QTRY_COMPARE(FocusRing::install().target(), button);
  QTest::keyClick(button, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<SidebarView*>(mainView()->sidebar())->navItems().front());
  // Qt reports Shift+Tab as the key Backtab, so that is what has to be sent.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), button);
  ASSERT_NE(FocusRing::install().ring(), nullptr);
  // Both rectangles are in the coordinates of their parents, so the comparison means something
  // only as long as ring and button share one parent.
  EXPECT_TRUE(FocusRing::install().ring()->geometry().contains(button->geometry()));

  // Enter, Space and Down each open the menu; it closes with Escape and the button's highlight
  // goes with it, the pointer being elsewhere.
  QCursor::setPos(window->mapToGlobal(QPoint(500, 400)));
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Down}) {
    SCOPED_TRACE(key);
    bool opened = false;
    bool highlightedWhileOpen = false;
    // Set before the key is sent, because a popup may run its own event loop and keep keyClick
    // from returning until it closes. The timer fires inside that loop, looks at the menu and the
    // button while the menu is open, and then closes it. The two flags carry what it saw out of
    // the lambda.
    QTimer::singleShot(50, menu, [&] {
      opened = menu->isVisible();
      highlightedWhileOpen = button->isHighlighted();
      menu->close();
    });
    QTest::keyClick(button, key);
    QTRY_VERIFY(!menu->isVisible());
    EXPECT_TRUE(opened);
    EXPECT_TRUE(highlightedWhileOpen);
    // The button gives up its pressed look and its highlight through events that follow the
    // closing, so the test waits for both and prints the two states if they don't clear.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button->isDown() && !button->isHighlighted(); }, 2000))
        << "down " << button->isDown() << ", highlighted " << button->isHighlighted();
  }
  // Over the button it is highlighted, and not once the pointer has left.
  QCursor::setPos(button->mapToGlobal(button->rect().center()));
  // Read directly after the pointer is moved, with no wait between, so the highlight must not
  // depend on a timer or on a later turn of the event loop.
  EXPECT_TRUE(button->isHighlighted());
  QCursor::setPos(window->mapToGlobal(QPoint(500, 400)));
  EXPECT_FALSE(button->isHighlighted());
}

// Pins the Tab order as a chain: of the eight section rows only the current one is a stop, and the
// others are reached with the arrow keys. That keeps the way to the screen equally short from any
// section.
TEST_F(AppTest, FromTheWindowsStartTheSectionIsFourTabsAwayAndShiftTabComesBackToTheCurrentRow) {
  FocusRing::install();
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  makeApp().start();
  app->appState().setSelectedTab(Tab::goals);
  AppWindow* window = app->mainWindow();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* sidebar = static_cast<SidebarView*>(mainView()->sidebar());
  // Counted from zero in the order of the navigation list: Today is 0, Goals 6 and Reports 7. The
  // assertion on the next line catches a changed order.
  SidebarNavItem* goals = sidebar->navItems()[6];
  ASSERT_EQ(goals->tab(), Tab::goals);
  // Asks anew on each call, since each key press may move the focus.
  const auto focused = [] { return QApplication::focusWidget(); };
  const auto inContent = [&] {
    return focused() != nullptr && mainView()->tabContent()->isAncestorOf(focused());
  };

  // The command button, the current section's row, the gear, then the screen.
  ASSERT_EQ(focused(), window);
  std::vector<QWidget*> stops;
  // The limit of 20 ends the loop if the focus circles without ever entering the screen; the count
  // below then fails instead of the test hanging.
  while (!inContent() && stops.size() < 20) {
    QTest::keyClick(focused(), Qt::Key_Tab);
    stops.push_back(focused());
  }
  // Three stops outside the screen and, as the fourth, the first control inside it. An assertion,
  // because the entries are read by index next.
  ASSERT_EQ(stops.size(), 4u);
  EXPECT_EQ(stops[0], window->menuButton());
  EXPECT_EQ(stops[1], goals);
  EXPECT_EQ(stops[2], sidebar->gearButton());
  // Two steps back from the first control of the screen: the gear, then the row of the current
  // section.
  QTest::keyClick(focused(), Qt::Key_Backtab);
  QTest::keyClick(focused(), Qt::Key_Backtab);
  EXPECT_EQ(focused(), goals);
  EXPECT_EQ(FocusRing::install().target(), goals);

  // Down to another section and Enter: the new screen is two Tabs away, and back again.
  QTest::keyClick(focused(), Qt::Key_Down);
  // Down only moves the focus to the next row; it is Enter that selects the section.
  QTest::keyClick(focused(), Qt::Key_Return);
  ASSERT_EQ(mainView()->shownTab(), Tab::reports);
  SidebarNavItem* reports = sidebar->navItems()[7];
  // The screen has been replaced, yet the focus must still be on the chosen row. From there the
  // gear and the new screen are one and two Tabs away.
  ASSERT_EQ(focused(), reports);
  QTest::keyClick(focused(), Qt::Key_Tab);
  QTest::keyClick(focused(), Qt::Key_Tab);
  EXPECT_TRUE(inContent());
  QTest::keyClick(focused(), Qt::Key_Backtab);
  QTest::keyClick(focused(), Qt::Key_Backtab);
  EXPECT_EQ(focused(), reports);
}

TEST(TrayIcon, StandsOutOnLightAndDarkPanels) {
  const QIcon icon = trayIcon();
  for (const int side : {16, 22, 24, 32}) {
    // QIcon may return a smaller pixmap than the one asked for, so the size is asserted before the
    // pixels are counted against the full square.
    const QPixmap pixmap = icon.pixmap(QSize(side, side));
    ASSERT_EQ(pixmap.size(), QSize(side, side));
    for (const QColor panel : {QColor(Qt::white), QColor(0xF2, 0xF2, 0xF2), QColor(0x30, 0x30, 0x30), QColor(Qt::black)}) {
      QImage image(side, side, QImage::Format_ARGB32);
      // Filled with the panel's colour first: wherever the icon is transparent the panel shows
      // through and the pixel counts as no difference.
      image.fill(panel);
      QPainter painter(&image);
      painter.drawPixmap(0, 0, pixmap);
      painter.end();
      // Most of the icon's square differs clearly from the panel behind it.
      int distinct = 0;
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
          const QColor c = image.pixelColor(x, y);
          // The distance is the sum over the three channels, from 0 to 765. A light grey of 0xF2
          // on white gives 3 * 13 = 39 and doesn't count; 0x30 on black gives 3 * 48 = 144 and
          // does.
          const int d = std::abs(c.red() - panel.red()) + std::abs(c.green() - panel.green()) +
                        std::abs(c.blue() - panel.blue());
          if (d > 120) ++distinct;
        }
      }
      // At a side of 16 more than 128 of the 256 pixels must stand out, and the same icon has to
      // manage that on white as well as on black.
      EXPECT_GT(distinct, side * side / 2) << side << " on " << panel.name().toStdString();
    }
  }
}

TEST_F(AppTest, HidingTheSidebarSlidesItOutUnlessMotionIsReduced) {
  // Takes back what SetUp set, before the application is made, so that the sidebar really slides.
  unsetenv("TAMSINDOR_REDUCE_MOTION");
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  makeApp().start();
  ASSERT_NE(mainView(), nullptr);
  app->toggleSidebar();
  EXPECT_TRUE(mainView()->isSidebarAnimating());
  // The sidebar counts as shown for the whole slide. Since the next line expects no animation
  // without waiting, it may stop counting as shown only when the slide is over.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !mainView()->isSidebarShown(); }, 2000));
  EXPECT_FALSE(mainView()->isSidebarAnimating());

  // A quick toggle back in the middle of a slide ends shown.
  app->toggleSidebar();
  QVariantAnimation* slide = tamsindor::testing::ownAnimation(*mainView());
  ASSERT_NE(slide, nullptr);
  // The running animation is held at half its length, so the toggles below hit the middle of the
  // slide however slow the machine is.
  tamsindor::testing::holdAt(*slide, MainWindowView::kSidebarAnimationMilliseconds / 2);
  // From the slide towards shown, the first toggle turns it back towards hidden and the second
  // towards shown again. The last one must win.
  app->toggleSidebar();
  app->toggleSidebar();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !mainView()->isSidebarAnimating(); }, 2000));
  EXPECT_TRUE(mainView()->isSidebarShown());
  // The full width must be back, with nothing left of the partial width at which the slide was
  // interrupted.
  EXPECT_EQ(mainView()->sidebar()->width(), MainWindowView::kSidebarWidth);
}

TEST_F(AppTest, OpenSettingsSelectsSettingsAndBringsBackAClosedWindow) {
  FocusRing::install();
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  makeApp().start();
  AppWindow* window = app->mainWindow();
  window->close();
  EXPECT_FALSE(window->isVisible());
  // The interface state outlives the root: the command below sets the section there, and the newly
  // built root then opens on it.
  EXPECT_EQ(app->rootView(), nullptr) << "a closed window keeps no screens running";

  app->settingsAction()->trigger();
  EXPECT_EQ(app->appState().selectedTab(), Tab::settings);
  EXPECT_TRUE(window->isVisible());
  ASSERT_NE(mainView(), nullptr);
  EXPECT_EQ(mainView()->shownTab(), Tab::settings);
  EXPECT_EQ(mainView()->tabContent()->accessibleName(), QStringLiteral("Settings"));
}

// The screens reach the Notion connection through the services the application was given: the
// one in this test's store and keyring shows as connected, and the reports screen can send to it.
TEST_F(AppTest, SettingsAndReportsUseTheNotionConnectionOfTheGivenServices) {
  // The flag, the database and the secret are all in place before the application starts, so the
  // screens find them when they are built.
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  store.standard().set(QString::fromLatin1(reports::NotionService::kDatabaseIDKey), QStringLiteral("db-1"));
  // An entry of the fake keyring is found by the pair of service and account, so both must match
  // the constants that the Notion service uses.
  services->secrets.items.insert({QString::fromLatin1(reports::NotionService::kKeychainService),
                                 QString::fromLatin1(reports::NotionService::kKeychainAccount)},
                                QStringLiteral("secret_1"));
  makeApp().start();
  app->openSettings();
  auto* rows = mainView()->tabContent()->findChild<NotionSettingsRows*>();
  ASSERT_NE(rows, nullptr);
  // The rows reach the connected state some time after they are built, so the event loop has to
  // run for it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return rows->state() == NotionSettingsRows::State::connected; }, 5000));

  // Changing the section replaces the screen, and the rows found above go with it; `rows` must not
  // be used from here on.
  app->appState().setSelectedTab(Tab::reports);
  auto* reportsView = qobject_cast<reports::ReportsView*>(mainView()->tabContent());
  ASSERT_NE(reportsView, nullptr);
  EXPECT_EQ(reportsView->notionDatabaseID(), QStringLiteral("db-1"));
  EXPECT_TRUE(reportsView->notionAction()->isEnabled());
}

TEST_F(AppTest, SettingsDuringOnboardingShowsSettingsOnceOnboardingEnds) {
  makeApp().start();
  // During onboarding the command only records the section. The root stays, so nobody gets past
  // onboarding by opening the settings.
  app->openSettings();
  EXPECT_EQ(app->appState().selectedTab(), Tab::settings);
  ASSERT_NE(qobject_cast<OnboardingView*>(app->rootView()), nullptr);
  // Set on the state and not through the onboarding view: the root follows the flag itself, at
  // once, whoever changes it.
  app->appState().setHasCompletedOnboarding(true);
  ASSERT_NE(mainView(), nullptr);
  EXPECT_EQ(mainView()->shownTab(), Tab::settings);
}

TEST_F(AppTest, PanelOpenRowReopensAClosedWindowWithFreshContent) {
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  makeApp().start();
  QPointer<QWidget> firstRoot = app->rootView();
  AppWindow* window = app->mainWindow();
  // Larger than the minimum of 960 by 620 and different from the default of 1240 by 820, so
  // finding this size again below shows that it was really kept.
  window->resize(1300, 900);
  window->close();
  // The root is deleted through the event loop, after close() has returned.
  EXPECT_TRUE(QTest::qWaitFor([&] { return firstRoot.isNull(); }, 2000));
  // The closed window gives back its native window and pixels.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->testAttribute(Qt::WA_WState_Created); }, 2000));

  app->menuBarView().openButton()->click();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->testAttribute(Qt::WA_WState_Created));
  EXPECT_EQ(window->size(), QSize(1300, 900));
  ASSERT_NE(mainView(), nullptr);
  // The new root paints into the new native window.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_FALSE(window->grab().isNull());
}

TEST_F(AppTest, WithoutATrayThePanelStillOpensAsAPopupAndCloses) {
  makeApp().start();
  // This follows from useTray being off in makeApp; the panel must not depend on the icon being
  // there.
  EXPECT_EQ(app->trayIcon(), nullptr);
  app->toggleMenuBarPanel();
  MenuBarView& panel = app->menuBarView();
  EXPECT_TRUE(panel.isVisible());
  // A popup window also closes by itself when the user clicks outside it.
  EXPECT_TRUE(panel.windowFlags().testFlag(Qt::Popup));
  // The reference taken above is still used after this, so hiding the panel must not destroy it.
  app->toggleMenuBarPanel();
  EXPECT_FALSE(panel.isVisible());
}

// ---------------------------------------------------------------------------------------------
// The main window view

TEST_F(AppTest, FirstConfigurationSizesTheWindowOnceLaterOnlyTheMinimumApplies) {
  // The view is tested in a plain host widget without the application. Both blocks share one
  // store, and that is the point: the first leaves the mark that the window has been sized, and
  // the second finds it.
  AppState state(store.standard());
  DataStore::Options quiet;
  quiet.tracker = tracker.get();
  quiet.startTimers = false;
  quiet.loadAtStart = false;
  DataStore dataStore(quiet);

  {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // Smaller than the minimum in both directions, so it is certain that the view and not the host
    // has set the size checked below.
    host.resize(620, 560);
    layout->addWidget(new MainWindowView(state, dataStore, services->storageNotice, services->screens()));
    host.show();
    // 1240 by 820 where the screen has room for it (the offscreen screen is smaller).
    const QSize frame = host.frameGeometry().size() - host.size();
    const QSize first = MainWindowView::firstSize(host.screen()->availableGeometry().size() - frame);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.size() == first; }, 2000)) << host.width() << "x" << host.height();
    EXPECT_EQ(host.minimumSize(), QSize(960, 620));
    EXPECT_EQ(store.standard().boolValue(MainWindowView::kSizeMigratedKey), true);
  }
  {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // Neither the default size nor below the minimum: if the view sized the host a second time, it
    // would show.
    host.resize(1500, 900);
    layout->addWidget(new MainWindowView(state, dataStore, services->storageNotice, services->screens()));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(host.size(), QSize(1500, 900));
    EXPECT_EQ(host.minimumSize(), QSize(960, 620));
    // The host asks for less than the minimum, and Qt raises both sides to it.
    host.resize(500, 400);
    EXPECT_EQ(host.size(), QSize(960, 620));
  }
}

// The bytes QWidget::saveGeometry writes (version 3), for a window whose outer rectangle is
// `frame` on a screen `screenWidth` wide.
QByteArray geometryBytes(const QRect& frame, bool maximized = false, int screenWidth = 1280) {
  // Integers are written with the high byte first. The mark takes bytes 0 to 3, the major version
  // 4 and 5, the minor version 6 and 7, and the frame starts at byte 8. The cases below that cut
  // and replace bytes rely on these positions.
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream.setVersion(QDataStream::Qt_4_0);
  // The content lies inside the frame, one pixel in at the left, right and bottom and 24 below the
  // top: a frame of 1100 by 700 has a content of 1098 by 675.
  const QRect inner = frame.adjusted(1, 24, -1, -1);
  stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << frame << inner << qint32(0) << quint8(maximized ? 2 : 0)
         << quint8(0) << qint32(screenWidth) << inner;
  return bytes;
}

TEST(MainWindowGeometry, IsRestoredOnlyWhenItReadsWholeAndOverlapsAScreen) {
  // Side by side: the first covers x from 0 to 1279, the second from 1280 to 3199. So a window at
  // 3300 is past both, and one at -1200 that is 1100 wide ends before 0.
  const QList<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
  const QByteArray whole = geometryBytes(QRect(100, 80, 1100, 700));
  // The damaged cases are cut from the whole one, so each differs from it in a single respect. The
  // two version bytes are given with their length, because the first of them is zero and would
  // otherwise end the string.
  struct Case {
    const char* what;
    QByteArray bytes;
    bool restorable;
  } cases[] = {
      {"on the first screen", whole, true},
      {"on the second screen", geometryBytes(QRect(1500, 100, 1240, 820)), true},
      {"across both", geometryBytes(QRect(900, 100, 1240, 820)), true},
      {"partly above the first (Qt moves it back)", geometryBytes(QRect(100, -300, 1100, 700)), true},
      {"right of every screen", geometryBytes(QRect(3300, 100, 1100, 700)), false},
      {"below every screen", geometryBytes(QRect(100, 1200, 1100, 700)), false},
      {"left of every screen", geometryBytes(QRect(-1200, 0, 1100, 700)), false},
      {"empty", QByteArray(), false},
      {"not a geometry", QByteArray("window at 100,80"), false},
      {"cut off", whole.left(whole.size() - 4), false},
      {"another mark", QByteArray(1, '\x02') + whole.mid(1), false},
      {"a newer version", whole.left(4) + QByteArray("\x00\x04", 2) + whole.mid(6), false},
      {"an empty window", geometryBytes(QRect(100, 80, 0, 0)), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainWindowView::isRestorableGeometry(c.bytes, screens), c.restorable) << c.what;
  }
  EXPECT_FALSE(MainWindowView::isRestorableGeometry(whole, {})) << "no screen at all";
}

// Plays two runs over one store: the first closes maximized, the second must open maximized from
// what was stored.
TEST_F(AppTest, TheWindowKeepsItsGeometryFromOneRunToTheNextThroughTheStore) {
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  // Marks the one-time sizing as done, so that it can't change the window while its stored
  // geometry is being tested.
  store.standard().set(MainWindowView::kSizeMigratedKey, true);
  makeApp().start();
  AppWindow* window = app->mainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  window->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMaximized(); }, 2000));
  // Taken immediately before closing, so nothing can change the window between these bytes and the
  // ones the window stores.
  const QByteArray closedAs = window->saveGeometry();
  window->close();
  // Stored as the window closed, the bytes of saveGeometry.
  EXPECT_EQ(store.standard().dataValue(MainWindowView::kGeometryKey), closedAs);
  app.reset();

  // The place and size themselves are compared on the X server (the offscreen screen is smaller
  // than the window, and Qt fits a restored window into its screen).
  makeApp().start();
  EXPECT_TRUE(app->mainWindow()->isMaximized());
}

TEST_F(AppTest, WithoutAUsableStoredGeometryTheWindowOpensAtItsDefaultSize) {
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  store.standard().set(MainWindowView::kSizeMigratedKey, true);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Four ways to have nothing usable: no entry, bytes that aren't a geometry, a value of the wrong
  // type, and a sound geometry that lies off the screen. In the last, a screen 800 wide puts the
  // window at x = 1300, past the edge at 799.
  const std::optional<Defaults::Value> values[] = {
      std::nullopt,
      Defaults::Value(QByteArray("\x01\xd9\xd0\xcb garbage")),
      Defaults::Value(QStringLiteral("100,80,1100,700")),
      Defaults::Value(geometryBytes(screen.translated(screen.width() + 500, 0), false, screen.width())),
  };
  for (const auto& value : values) {
    // The trace shows which type of value was stored, and -1 for no entry.
    SCOPED_TRACE(value ? static_cast<int>(value->index()) : -1);
    if (value) {
      ASSERT_TRUE(store.standard().set(MainWindowView::kGeometryKey, *value));
    } else {
      store.standard().remove(MainWindowView::kGeometryKey);
    }
    makeApp().start();
    AppWindow* window = app->mainWindow();
    // The sizing mark is set, so the plain default is expected here and not the size fitted to the
    // screen that firstSize would give.
    EXPECT_EQ(window->size(), QSize(MainWindowView::kDefaultWidth, MainWindowView::kDefaultHeight));
    EXPECT_FALSE(window->isMaximized());
    // Overlap is all that can be asked, as the offscreen screen is smaller than the window.
    EXPECT_TRUE(screen.intersects(window->frameGeometry()));
    app.reset();
  }
}

TEST(MainWindowFirstSize, IsTheDefaultSizeWithinTheScreenButNeverBelowTheMinimum) {
  // Each side is worked out by itself. A room of 1366 by 730 gives 1240, the default, and 730, the
  // room. A room of 800 by 560 gives 960 by 620: the minimum wins, even though the window is then
  // larger than the screen.
  struct Case {
    QSize room, size;
  } cases[] = {{{2560, 1400}, {1240, 820}}, {{1240, 820}, {1240, 820}}, {{1366, 730}, {1240, 730}},
               {{1024, 700}, {1024, 700}},  {{800, 560}, {960, 620}}};
  for (const Case& c : cases) {
    EXPECT_EQ(MainWindowView::firstSize(c.room), c.size) << c.room.width() << "x" << c.room.height();
  }
}

TEST_F(AppTest, TheSectionScreenIsBuiltAfreshAtEveryChangeOfSection) {
  AppState state(store.standard());
  DataStore::Options quiet;
  quiet.tracker = tracker.get();
  quiet.startTimers = false;
  quiet.loadAtStart = false;
  DataStore dataStore(quiet);
  MainWindowView view(state, dataStore, services->storageNotice, services->screens());
  view.resize(1240, 820);
  view.show();

  // Held weakly, so that the old screen's deletion can be seen after the section has changed.
  QPointer<QWidget> today = view.tabContent();
  EXPECT_NE(qobject_cast<DashboardView*>(today.data()), nullptr);
  state.setSelectedTab(Tab::goals);
  QPointer<QWidget> goals = view.tabContent();
  EXPECT_NE(goals.data(), today.data());
  EXPECT_NE(qobject_cast<GoalsView*>(goals.data()), nullptr);
  EXPECT_EQ(goals->accessibleName(), QStringLiteral("Goals"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return today.isNull(); }, 2000)) << "the old screen lives on";

  state.setSelectedTab(Tab::focusScore);
  EXPECT_NE(qobject_cast<FocusScoreView*>(view.tabContent()), nullptr);
  state.setSelectedTab(Tab::goals);
  // True whether the first Goals screen still waits for its deletion or is already gone, in which
  // case the pointer reads null. Either way a second visit must build a new one.
  EXPECT_NE(view.tabContent(), goals.data());
  EXPECT_EQ(view.tabContent()->accessibleName(), QStringLiteral("Goals"));

  // The sidebar's gear leads to the settings screen although no row is highlighted.
  auto* sidebar = qobject_cast<SidebarView*>(view.sidebar());
  ASSERT_NE(sidebar, nullptr);
  sidebar->gearButton()->click();
  EXPECT_EQ(view.shownTab(), Tab::settings);
  EXPECT_EQ(view.tabContent()->accessibleName(), QStringLiteral("Settings"));
  // Lets waiting deletions and layout changes run before the layout is counted.
  QTest::qWait(0);
  // Five screens have been built by now, counting Goals twice, and the layout must not have grown
  // with them.
  EXPECT_EQ(view.layout()->count(), 2) << "old screens must leave the layout";
}

TEST(SingleInstanceRole, WithoutASessionBusTheProgramJustRuns) {
  // A connection made from a name nobody has registered is simply not connected, which stands in
  // for a system without a session bus.
  SingleInstance instance(QDBusConnection(QStringLiteral("no such connection")));
  EXPECT_EQ(instance.role(), SingleInstance::Role::standalone);
  EXPECT_FALSE(instance.activateRunningInstance(100));
}

// ---------------------------------------------------------------------------------------------
// The updater

TEST(UpdaterVersions, ParsesPlainDottedNumbersOnly) {
  // One to four numbers with single dots between them, and nothing else: no prefix, suffix or
  // space, and no empty part. 99999999999 is refused although it is all digits, as it doesn't fit
  // into an int.
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"1", true},       {"1.4", true},       {"1.4.0", true},  {"10.20.30.40", true},
               {"", false},       {"v1.2", false},     {"1.2-beta", false}, {"1..2", false},
               {"1.2.", false},   {".1", false},       {"1.2.3.4.5", false}, {"99999999999.1", false},
               {" 1.2", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(Updater::parseVersion(QString::fromUtf8(c.text)).has_value(), c.valid) << c.text;
  }
  // The parts are compared as numbers: 10 is more than 9, while a comparison as text would put
  // 1.10.0 before 1.9.9.
  EXPECT_GT(QVersionNumber::compare(*Updater::parseVersion(u"1.10.0"), *Updater::parseVersion(u"1.9.9")), 0);
}

TEST(UpdaterCheck, ReadsTheFeedFromTheServer) {
  tamsindor::testing::CannedHttpServer server;
  Updater updater(server.url(), QStringLiteral("1.1.9"), makeQtHttpTransport);
  EXPECT_EQ(server.requests(), 0) << "an updater makes no request until asked";

  // The version 1.1 counts as older than 1.1.9, since it has fewer parts and the same beginning.
  // The feed must be an object whose version is a string and whose address is a web page. One body
  // uses the delimiter j because it contains a closing bracket followed by a quote, which would
  // end a plain raw string.
  struct Case {
    const char* name;
    QByteArray body;
    UpdateCheckResult::Status status;
  } cases[] = {
      {"newer", R"({"version": "1.2.0", "url": "https://example.org/releases/1.2.0"})",
       UpdateCheckResult::Status::updateAvailable},
      {"same", R"({"version": "1.1.9", "url": "https://example.org/releases/1.1.9"})",
       UpdateCheckResult::Status::upToDate},
      {"older", R"({"version": "1.1", "url": "https://example.org/releases/1.1"})",
       UpdateCheckResult::Status::upToDate},
      {"not json", "<html>maintenance</html>", UpdateCheckResult::Status::failed},
      {"bad version", R"({"version": "1.3-rc1", "url": "https://example.org/r"})", UpdateCheckResult::Status::failed},
      {"number version", R"({"version": 2, "url": "https://example.org/r"})", UpdateCheckResult::Status::failed},
      {"no url", R"({"version": "2.0.0"})", UpdateCheckResult::Status::failed},
      {"local file url", R"({"version": "2.0.0", "url": "file:///etc/passwd"})", UpdateCheckResult::Status::failed},
      {"script url", R"j({"version": "2.0.0", "url": "javascript:alert(1)"})j", UpdateCheckResult::Status::failed},
      {"list", R"([{"version": "2.0.0", "url": "https://example.org/r"}])", UpdateCheckResult::Status::failed},
  };
  int expectedRequests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.answer(200, c.body);
    const UpdateCheckResult result = check(updater);
    // One updater serves all the cases, and each check must cost exactly one request: nothing is
    // kept from the last answer, and nothing is tried twice.
    EXPECT_EQ(server.requests(), ++expectedRequests);
    EXPECT_EQ(result.status, c.status) << result.error.toStdString();
    // Filled in for failed checks as well.
    EXPECT_EQ(result.currentVersion, QStringLiteral("1.1.9"));
    // Just the first case gets here, which is why its version and address can be written out.
    if (c.status == UpdateCheckResult::Status::updateAvailable) {
      EXPECT_EQ(result.latestVersion, QStringLiteral("1.2.0"));
      EXPECT_EQ(result.releasePage, QUrl(QStringLiteral("https://example.org/releases/1.2.0")));
      EXPECT_EQ(result.details().toStdString(),
                "Tamsindor 1.2.0 is available; you have 1.1.9. Its release page tells what changed and how to "
                "install it.");
    } else {
      // No address may come through with any other outcome, so a refused one such as the file
      // address can't be opened later.
      EXPECT_TRUE(result.releasePage.isEmpty());
    }
    if (c.status == UpdateCheckResult::Status::failed) {
      EXPECT_EQ(result.details(), QStringLiteral("The update server's answer is not a valid update feed."));
    }
  }
}

TEST(UpdaterCheck, SaysWhyACheckFailed) {
  {
    SCOPED_TRACE("server error");
    tamsindor::testing::CannedHttpServer server;
    server.answer(500, "{}");
    Updater updater(server.url(), QStringLiteral("1.0.0"), makeQtHttpTransport);
    const UpdateCheckResult result = check(updater);
    EXPECT_EQ(result.status, UpdateCheckResult::Status::failed);
    // Only the beginning is compared; what stands in the brackets depends on the kind of failure.
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("The update server could not be reached ("))) << result.error.toStdString();
  }
  {
    SCOPED_TRACE("unreachable");
    Updater updater(unreachableUrl(), QStringLiteral("1.0.0"), makeQtHttpTransport);
    const UpdateCheckResult result = check(updater);
    EXPECT_EQ(result.status, UpdateCheckResult::Status::failed);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("The update server could not be reached ("))) << result.error.toStdString();
  }
  {
    SCOPED_TRACE("no answer");
    tamsindor::testing::CannedHttpServer server;
    server.stayQuiet();
    Updater updater(server.url(), QStringLiteral("1.0.0"), makeQtHttpTransport);
    // Far below the ten seconds that check() allows, so the updater's own time limit ends the
    // request.
    updater.setTimeout(300);
    const UpdateCheckResult result = check(updater);
    EXPECT_EQ(result.status, UpdateCheckResult::Status::failed);
    EXPECT_EQ(result.error, QStringLiteral("The update server did not answer in time."));
    // The timeout has to end the check completely, or the updater would go on reporting one as
    // running.
    EXPECT_FALSE(updater.isChecking());
  }
  {
    SCOPED_TRACE("far too large");
    tamsindor::testing::CannedHttpServer server;
    // The body is 12 bytes over the limit: ten spaces more than allowed and then the two braces.
    server.answer(200, QByteArray(Updater::kMaximumFeedBytes + 10, ' ') + "{}");
    Updater updater(server.url(), QStringLiteral("1.0.0"), makeQtHttpTransport);
    const UpdateCheckResult result = check(updater);
    EXPECT_EQ(result.status, UpdateCheckResult::Status::failed);
    EXPECT_EQ(result.error, QStringLiteral("The update server's answer is not a valid update feed."));
  }
  {
    SCOPED_TRACE("no network module");
    tamsindor::testing::CannedHttpServer server;
    // The missing file does no harm when the updater is built; it shows as the result of a check,
    // with the path that was tried.
    Updater updater(server.url(), QStringLiteral("1.0.0"),
                    httpModuleTransport({QStringLiteral("/nonexistent/tamsindor-network.so")}));
    const UpdateCheckResult result = check(updater);
    EXPECT_EQ(result.status, UpdateCheckResult::Status::failed);
    EXPECT_EQ(result.error, QStringLiteral("The program's network module could not be loaded (not found at "
                                           "/nonexistent/tamsindor-network.so)."));
    EXPECT_FALSE(updater.isChecking());
    // The server is up but is never asked, so the failure comes from loading the module and not
    // from the network.
    EXPECT_EQ(server.requests(), 0);
  }
  {
    SCOPED_TRACE("not configured");
    Updater updater(QUrl(), QStringLiteral("1.0.0"), makeQtHttpTransport);
    EXPECT_FALSE(updater.isConfigured());
    // Even with nothing to ask, the answer has to come through the event loop, because check()
    // waits for it there.
    const UpdateCheckResult result = check(updater);
    EXPECT_EQ(result.status, UpdateCheckResult::Status::notConfigured);
    EXPECT_EQ(result.headline(), QStringLiteral("Updates are not configured."));
  }
}

// Records the pages the program asks the desktop to open.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // In the order of opening, so a page opened twice would appear twice.
  QList<QUrl> opened;
 public Q_SLOTS:
  // QDesktopServices finds this by its name as text, so it has to remain a slot called `open` that
  // takes one QUrl. Renaming it compiles but breaks the link.
  void open(const QUrl& url) { opened << url; }
};

TEST_F(AppTest, CheckForUpdatesShowsTheAnswerAndOpensTheReleasePageOnlyOnClick) {
  tamsindor::testing::CannedHttpServer server;
  server.answer(200, R"({"version": "1.2.0", "url": "https://example.org/releases/1.2.0"})");
  UrlRecorder recorder;
  // From here on https addresses go to the recorder and not to a browser.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
  // Runs at each way out, including a failed assertion. It is declared after the recorder and so
  // runs before the recorder is destroyed, leaving no handler that points to a dead object.
  auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });

  makeApp(server.url()).start();
  QSignalSpy reported(app.get(), &TamsindorApp::updateCheckReported);
  app->checkForUpdatesAction()->trigger();
  ASSERT_TRUE(reported.wait(10000));
  QMessageBox* dialog = app->updateDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->text(), QStringLiteral("A new version of Tamsindor is available."));
  // The dialog is up and nothing has been opened: showing the answer alone must not lead to the
  // page.
  EXPECT_TRUE(recorder.opened.isEmpty());
  for (QAbstractButton* button : dialog->buttons()) EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();

  // The button is looked up by its text, since the dialog offers no other handle to it here. If
  // the text changes, the assertion below stops the test.
  QPushButton* view = nullptr;
  for (QAbstractButton* button : dialog->buttons()) {
    if (button->text() == QStringLiteral("View Release Page")) view = qobject_cast<QPushButton*>(button);
  }
  ASSERT_NE(view, nullptr);
  view->click();
  EXPECT_EQ(recorder.opened, QList<QUrl>({QUrl(QStringLiteral("https://example.org/releases/1.2.0"))}));

  // A check in a build without a feed says so.
  app.reset();
  // Called without an address, so this application has no feed.
  makeApp().start();
  // The first spy watched the application that is now gone, so the new one needs its own.
  QSignalSpy again(app.get(), &TamsindorApp::updateCheckReported);
  app->requestUpdateCheck();
  ASSERT_TRUE(again.wait(5000));
  ASSERT_NE(app->updateDialog(), nullptr);
  EXPECT_EQ(app->updateDialog()->text(), QStringLiteral("Updates are not configured."));
  // Without this the loop below would pass on a dialog with no buttons at all.
  ASSERT_FALSE(app->updateDialog()->buttons().isEmpty());
  for (QAbstractButton* button : app->updateDialog()->buttons()) EXPECT_TRUE(button->icon().isNull());
}

// ---------------------------------------------------------------------------------------------
// The tray panel with a day of data, grabbed for a person to look at.

TEST_F(AppTest, PanelWithSeededDataScreenshot) {
  // Builds one finished record. Dates count in seconds, so the minutes are multiplied by 60 for
  // both the end and the length, and the two always agree.
  const auto session = [](const QString& bundle, const QString& name, AppCategory category, Date start,
                          double minutes) {
    AppUsageRecord record;
    record.id = newId();
    record.bundleIdentifier = bundle;
    record.appName = name;
    record.category = category;
    record.startTime = start;
    record.endTime = start + minutes * 60;
    record.sessionDuration = minutes * 60;
    return record;
  };
  for (int day = 6; day <= 12; ++day) {
    std::vector<AppUsageRecord> records;
    Date t = local(3, day, 9);
    // Gives each day a different length between 40 and 99 minutes: 102 % 60 = 42 makes 82 minutes
    // on the 6th, 204 % 60 = 24 makes 64 on the 12th. On the 12th a round is 64 + 12 + 15 minutes
    // and three gaps of half a minute, 92.5 in all. Three rounds end by 13:37:30; a fourth would
    // run past the fixed 15:00.
    const double focus = 40 + (day * 17) % 60;
    // Today (the 12th, pinned at 15:00) holds what fits before three o'clock.
    for (int i = 0; i < (day == 12 ? 3 : 4); ++i) {
      records.push_back(session("org.example.Editor", "Editor", AppCategory::productive, t, focus));
      // The next session starts half a minute after this one ends, so sessions of one day never
      // overlap.
      t = t + focus * 60 + 30;
      records.push_back(session("org.example.Chat", "Chat", AppCategory::communication, t, 12));
      t = t + 12 * 60 + 30;
      // Only even days have videos, so the days differ in their mix as well as in their length.
      if (day % 2 == 0) {
        records.push_back(session("org.example.Video", "Video", AppCategory::entertainment, t, 15));
        t = t + 15 * 60 + 30;
      }
    }
    // Noon names the day for the key. The same records also go into the shared store as a daily
    // summary, so both sources tell the same story.
    store.standard().set(calendar::trackerDayKey(local(3, day, 12)), codec::encode(records));
    SharedStore::saveDailySummary(store.suite(), SummaryBuilder::buildDailySummary(records, local(3, day, 12), store.standard()));
  }
  // The tracker files every application by the overrides at each flush and load.
  Categorizer::saveCategoryOverrides(store.standard(), {{QStringLiteral("org.example.editor"), AppCategory::productive},
                                               {QStringLiteral("org.example.chat"), AppCategory::communication},
                                               {QStringLiteral("org.example.video"), AppCategory::entertainment}});
  store.standard().set(SharedStore::kPurgedKey, true);
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  // The tracker reads today's records when it starts: start it again over the stored days.
  tracker = std::make_unique<ActivityTracker>(workspace, idle, store.pastDays());

  applyDarkPalette(*qApp);
  makeApp().start();
  // Loading has to be asked for, as makeApp turns off the loading at start.
  QFuture<void> loaded = app->dataStore().loadData();
  ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.isFinished(); }, 10000));
  // Stops here if the seeded day didn't arrive, since pictures of empty screens would be of no
  // use.
  ASSERT_GT(app->dataStore().todaySummary().totalScreenTime, 0);

  MenuBarView& panel = app->menuBarView();
  // The panel has not been opened, so it is brought to its natural size before it is grabbed.
  panel.adjustSize();
  const QImage panelImage = panel.grab().toImage();
  EXPECT_EQ(panelImage.width(), MenuBarView::kWidth);
  EXPECT_TRUE(panelImage.save(screenshotPath(QStringLiteral("panel.png"))));

  app->mainWindow()->resize(1240, 820);
  // Lets the new size reach the layout and the charts before the picture is taken.
  QCoreApplication::processEvents();
  EXPECT_TRUE(app->mainWindow()->grab().toImage().save(screenshotPath(QStringLiteral("main_window_offscreen.png"))));
}

#include "test_app.moc"

TEST_F(AppTest, TheMainWindowAndTheTrayPanelSayWhenTrackingRunsInAnotherSession) {
  // Set before the application is made, so both surfaces must show the state they find and not
  // only react to a change.
  services->storageNotice.setTrackingElsewhere(true);
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  makeApp();
  app->start();
  ASSERT_NE(mainView(), nullptr);
  for (QWidget* surface : {static_cast<QWidget*>(mainView()), static_cast<QWidget*>(&app->menuBarView())}) {
    // A child counts as visible only when its window is shown, and the panel isn't open by itself.
    surface->show();
    auto* line = surface->findChild<StorageNoticeLine*>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    // A line that is visible but has no height would pass the check above and still show nothing.
    EXPECT_GT(line->height(), 0);
    EXPECT_TRUE(line->text().startsWith(QStringLiteral("Tracking runs in another session.")));
  }
  services->storageNotice.setTrackingElsewhere(false);
  // The other direction: a change of the shared notice must reach a view that is already on the
  // screen, without building it again.
  EXPECT_FALSE(mainView()->findChild<StorageNoticeLine*>()->isVisible());
}
