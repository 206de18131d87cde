// The built program on the test session's X display and session bus: its window appears, its
// own window is never recorded while other clients are, a second launch hands over to the first,
// and quitting stores the last usage. The windows are grabbed from the X server into the build
// folder as PNG files, for a person to look at.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "core/tracker.h"
#include "platform/linux/desktop_entries.h"
#include "tests/support/records.h"
#include "tests/e2e/running_app.h"
#include "tests/support/temp_store.h"
#include "tests/support/x11_grab.h"
#include "tests/support/session.h"

#ifndef TAMSINDOR_APP_BINARY
#define TAMSINDOR_APP_BINARY ""
#endif
#ifndef TAMSINDOR_SOURCE_DIR
#define TAMSINDOR_SOURCE_DIR ""
#endif

using namespace tamsindor;
using namespace tamsindor::testing;

namespace {

const QString kOnboardingKey = QStringLiteral("hasCompletedOnboarding");

void saveScreenshot(uint32_t window, const QString& name) {
  const QString dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
  QDir().mkpath(dir);
  const QImage image = tamsindor::testing::grabWindow(window);
  ASSERT_FALSE(image.isNull()) << "could not grab window " << window;
  EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name));
}

using tamsindor::testing::trackedSession;

const QString kGeometryKey = QStringLiteral("window.mainGeometry");

// Where the window manager shows `window` (its own client area, in screen coordinates).
std::optional<QRect> windowGeometry(uint32_t window) {
  const auto out = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                                   QString::number(window)});
  if (!out) return std::nullopt;
  QRect rect;
  for (const QString& line : out->split(QLatin1Char('\n'))) {
    const QString value = line.section(QLatin1Char('='), 1);
    if (line.startsWith(QLatin1String("X="))) rect.moveLeft(value.toInt());
    if (line.startsWith(QLatin1String("Y="))) rect.moveTop(value.toInt());
    if (line.startsWith(QLatin1String("WIDTH="))) rect.setWidth(value.toInt());
    if (line.startsWith(QLatin1String("HEIGHT="))) rect.setHeight(value.toInt());
  }
  return rect;
}

bool isMaximized(uint32_t window) {
  const auto state =
      run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
  return state && state->contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT")) &&
         state->contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

// Asks the window manager to maximise `window` or to make it normal again, as its title bar does.
void askToMaximize(uint32_t window, bool maximize) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  const auto atom = [connection](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  };
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = atom("_NET_WM_STATE");
  message.data.data32[0] = maximize ? 1 : 0;  // add or remove
  message.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
  message.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  message.data.data32[3] = 1;  // from an application
  xcb_send_event(connection, 0, screens.data->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  xcb_disconnect(connection);
}

// The bytes QWidget::saveGeometry writes (version 3) for a window whose outer rectangle is `frame`.
QByteArray geometryBytes(const QRect& frame, int screenWidth) {
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream.setVersion(QDataStream::Qt_4_0);
  const QRect inner = frame.adjusted(1, 24, -1, -1);
  stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << frame << inner << qint32(0) << quint8(0) << quint8(0)
         << qint32(screenWidth) << inner;
  return bytes;
}

class RunningApp : public ::testing::Test {
 protected:
  void SetUp() override {
    TAMSINDOR_NEEDS_SESSION(hasDisplay(), "needs the X display of the test session (scripts/test.sh)");
    ASSERT_TRUE(QFile::exists(QStringLiteral(TAMSINDOR_APP_BINARY))) << "the program was not built";
    // Our desktop entry, installed in the throwaway data folder, names our windows.
    const QString applications = store.dataHome() + QStringLiteral("/applications");
    QDir().mkpath(applications);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAMSINDOR_SOURCE_DIR "/data/com.halvoro.Tamsindor.desktop"),
                            applications + QStringLiteral("/com.halvoro.Tamsindor.desktop")));
    // The flush timer stays out of the way: what is stored comes from activations and quitting.
    store.standard().set(QStringLiteral("settings.flushIntervalSeconds"), int64_t{3600});
  }

  void TearDown() override { endProcesses({second.get(), app.get(), helper.get()}); }

  std::unique_ptr<QProcess> launch() {
    auto process = launchOnDisplay(QStringLiteral(TAMSINDOR_APP_BINARY));
    EXPECT_NE(process->state(), QProcess::NotRunning);
    return process;
  }

  // Starts the program and waits for its main window.
  uint32_t startApp() {
    app = launch();
    const uint32_t window = waitForMainWindow(*app);
    EXPECT_NE(window, 0u) << "no main window appeared";
    return window;
  }

  // Starts another X client whose window is of class "Editor".
  uint32_t startOtherClient() { return startX11Client(helper, QStringLiteral("editor"), QStringLiteral("Editor")); }

  // Ends the program with a signal; true when it exited normally with status 0.
  bool endApp(int signalNumber = SIGTERM) {
    ::kill(static_cast<pid_t>(app->processId()), signalNumber);
    return app->waitForFinished(15000) && app->exitStatus() == QProcess::NormalExit && app->exitCode() == 0;
  }

  std::vector<AppUsageRecord> storedToday() {
    const auto data = store.standard().dataValue(calendar::trackerDayKey(clock::now()));
    if (!data) return {};
    return codec::decodeRecords(*data).value_or(std::vector<AppUsageRecord>{});
  }

  TempStore store;
  std::unique_ptr<QProcess> app;
  std::unique_ptr<QProcess> second;
  std::unique_ptr<QProcess> helper;
};

}  // namespace

TEST_F(RunningApp, FirstLaunchShowsOnboardingInAWindowNamedAsThisApplication) {
  const uint32_t window = startApp();
  ASSERT_NE(window, 0u);

  // WM_CLASS is what the tracker names windows by: with our desktop entry it resolves to our
  // bundle identifier, which the tracker knows as its own.
  const auto wmClass = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_CLASS")});
  ASSERT_TRUE(wmClass.has_value());
  EXPECT_TRUE(wmClass->endsWith(QStringLiteral("= \"tamsindor\", \"Tamsindor\""))) << wmClass->toStdString();
  const desktop::DesktopEntryIndex index({store.dataHome() + QStringLiteral("/applications")});
  const RunningApplication self =
      desktop::resolveApplication(index, {QStringLiteral("tamsindor"), QStringLiteral("Tamsindor"), {}, {}, {}},
                                  QStringLiteral("C"));
  EXPECT_EQ(self.bundleIdentifier, QStringLiteral("com.halvoro.Tamsindor"));
  EXPECT_EQ(self.localizedName, QStringLiteral("Tamsindor"));
  EXPECT_TRUE(ActivityTracker::isOwnApp(self));

  QTest::qWait(1500);  // the first paints
  saveScreenshot(window, QStringLiteral("onboarding.png"));
  EXPECT_TRUE(endApp());
  EXPECT_FALSE(store.standard().boolValue(kOnboardingKey).value_or(false)) << "onboarding was not finished";
  // Onboarding places its own window: its place is not kept for the sections' window.
  EXPECT_FALSE(store.standard().contains(kGeometryKey));
}

TEST_F(RunningApp, ItsOwnWindowIsNeverRecordedWhileAnotherClientIsAndQuittingStoresTheLastSession) {
  store.standard().set(kOnboardingKey, true);
  const uint32_t window = startApp();
  const uint32_t editor = startOtherClient();
  ASSERT_NE(window, 0u);
  ASSERT_NE(editor, 0u);

  ASSERT_TRUE(activate(editor));
  QTest::qWait(6500);
  // Our window in front ends the editor's session, which is stored at once.
  ASSERT_TRUE(activate(window));
  ASSERT_TRUE(waitFor([&] { return storedToday().size() == 1; }, 5000)) << "the editor's session was not stored";
  QTest::qWait(6500);
  ASSERT_TRUE(activate(editor));
  QTest::qWait(6500);
  // The editor's running session is only held in memory until the program ends.
  EXPECT_EQ(storedToday().size(), 1u);
  EXPECT_TRUE(endApp(SIGTERM));

  const std::vector<AppUsageRecord> records = storedToday();
  ASSERT_EQ(records.size(), 2u) << "the last session was not stored at quit";
  for (const AppUsageRecord& record : records) {
    EXPECT_EQ(record.appName, QStringLiteral("Editor"));
    EXPECT_FALSE(ActivityTracker::isOwnApp(record)) << record.bundleIdentifier.toStdString();
    EXPECT_GE(record.sessionDuration, 5.0);
  }
}

TEST_F(RunningApp, ASecondLaunchBringsTheFirstWindowForwardAndExits) {
  store.standard().set(kOnboardingKey, true);
  const uint32_t window = startApp();
  const uint32_t editor = startOtherClient();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(activate(editor));
  ASSERT_EQ(activeWindow(), editor);

  second = launch();
  ASSERT_TRUE(second->waitForFinished(15000)) << "the second launch keeps running";
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(waitFor([&] { return activeWindow() == window; }, 5000)) << "the first window did not come forward";
  EXPECT_EQ(tamsindorWindows().size(), 1u);
  EXPECT_EQ(app->state(), QProcess::Running);
}

TEST_F(RunningApp, TheQuitShortcutEndsTheProgram) {
  store.standard().set(kOnboardingKey, true);
  const uint32_t window = startApp();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(activate(window));
  // Typed into the focused window, as a person would.
  ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")}).has_value());
  ASSERT_TRUE(app->waitForFinished(15000)) << "Ctrl+Q did not end the program";
  EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app->exitCode(), 0);
}

TEST_F(RunningApp, MainWindowWithAWeekOfDataScreenshot) {
  // Sessions in the last hours of today and on the six days before, under our own categories.
  Categorizer::saveCategoryOverrides(store.standard(), {{QStringLiteral("org.example.editor"), AppCategory::productive},
                                               {QStringLiteral("org.example.chat"), AppCategory::communication},
                                               {QStringLiteral("org.example.video"), AppCategory::entertainment}});
  const Date now = clock::now();
  for (int back = 0; back <= 6; ++back) {
    const std::optional<Date> day = calendar::addDays(now, -back);
    ASSERT_TRUE(day.has_value());
    const Date dayStart = calendar::startOfDay(*day);
    const double span = back == 0 ? std::min(4 * 3600.0, (now - dayStart) - 120) : 5 * 3600.0 + back * 900;
    if (span < 1800) continue;
    Date t = back == 0 ? now - (span + 60) : dayStart + 9 * 3600;
    std::vector<AppUsageRecord> records;
    const struct {
      const char* bundle;
      const char* name;
      double share;
    } plan[] = {{"org.example.editor", "Editor", 0.35}, {"org.example.chat", "Chat", 0.08},
                {"org.example.editor", "Editor", 0.22}, {"org.example.video", "Video", 0.05 + back * 0.03},
                {"org.example.chat", "Chat", 0.06},     {"org.example.editor", "Editor", 0.2}};
    for (const auto& step : plan) {
      records.push_back(trackedSession(store.standard(), QString::fromLatin1(step.bundle), QString::fromLatin1(step.name), t, span * step.share));
      t = t + span * step.share + 20;
    }
    store.standard().set(calendar::trackerDayKey(*day), codec::encode(records));
    SharedStore::saveDailySummary(store.suite(), SummaryBuilder::buildDailySummary(records, *day, store.standard()));
  }
  store.standard().set(SharedStore::kPurgedKey, true);
  store.standard().set(kOnboardingKey, true);

  const uint32_t window = startApp();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(activate(window));
  QTest::qWait(2500);  // the first load and its paint
  saveScreenshot(window, QStringLiteral("main_window.png"));
  EXPECT_TRUE(endApp());
}

TEST_F(RunningApp, TheMainWindowReopensWhereAndAsLargeAsItWasAndMaximisedStaysSo) {
  store.standard().set(kOnboardingKey, true);
  uint32_t window = startApp();
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(window),
                                              QStringLiteral("1000"), QStringLiteral("650")})
                  .has_value());
  ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(window),
                                              QStringLiteral("150"), QStringLiteral("70")})
                  .has_value());
  std::optional<QRect> placed;
  ASSERT_TRUE(waitFor(
      [&] { return (placed = windowGeometry(window)) && placed->size() == QSize(1000, 650) && placed->x() > 100; },
      5000));
  QTest::qWait(300);  // the window hears of its new place
  placed = windowGeometry(window);
  EXPECT_TRUE(endApp(SIGTERM));
  ASSERT_TRUE(store.standard().dataValue(kGeometryKey).has_value()) << "nothing was stored when the program ended";

  // The next run opens there, as large.
  window = startApp();
  ASSERT_NE(window, 0u);
  std::optional<QRect> reopened;
  EXPECT_TRUE(waitFor([&] { return (reopened = windowGeometry(window)) && *reopened == *placed; }, 5000))
      << "placed at " << placed->x() << "," << placed->y() << " " << placed->width() << "x" << placed->height()
      << ", reopened at " << (reopened ? reopened->x() : -1) << "," << (reopened ? reopened->y() : -1) << " "
      << (reopened ? reopened->width() : -1) << "x" << (reopened ? reopened->height() : -1);

  // Maximised and quit with the command, it opens maximised; made normal again, it is back where
  // it was before.
  // Asked again until the window manager has done it: a request while it still sets up the window
  // it may drop.
  ASSERT_TRUE(waitFor(
      [&] {
        if (isMaximized(window)) return true;
        askToMaximize(window, true);
        return false;
      },
      5000))
      << "the window manager did not maximise it";
  QTest::qWait(300);
  ASSERT_TRUE(activate(window));
  ASSERT_TRUE(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+q")}).has_value());
  ASSERT_TRUE(app->waitForFinished(15000)) << "Ctrl+Q did not end the program";
  window = startApp();
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(waitFor([&] { return isMaximized(window); }, 5000)) << "the window did not open maximised";
  EXPECT_TRUE(waitFor(
      [&] {
        if (isMaximized(window)) askToMaximize(window, false);
        return !isMaximized(window) && windowGeometry(window) == placed;
      },
      5000));
  EXPECT_TRUE(endApp());
}

TEST_F(RunningApp, AStoredWindowPlaceOffEveryScreenOrUnreadableGivesTheDefaultWindow) {
  store.standard().set(kOnboardingKey, true);
  store.standard().set(QStringLiteral("tamsindor.windowSizeMigrated.v2"), true);
  const std::pair<const char*, Defaults::Value> values[] = {
      {"right of the screen", geometryBytes(QRect(3000, 100, 1000, 650), 1280)},
      {"not a geometry", QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6) + QByteArray(30, '\xff')},
      {"of another type", QStringLiteral("150,70,1000,650")},
  };
  for (const auto& [what, value] : values) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(store.standard().set(kGeometryKey, value));
    const uint32_t window = startApp();
    ASSERT_NE(window, 0u);
    QTest::qWait(500);
    const std::optional<QRect> shown = windowGeometry(window);
    ASSERT_TRUE(shown.has_value());
    // The default width (the height is what the window manager leaves of 820 on an 800 screen),
    // on the screen.
    EXPECT_EQ(shown->width(), 1240);
    EXPECT_TRUE(QRect(0, 0, 1280, 800).intersects(*shown));
    EXPECT_EQ(app->state(), QProcess::Running);
    EXPECT_TRUE(endApp());
    // Quitting stores the good place it had instead.
    EXPECT_EQ(store.standard().type(kGeometryKey), Defaults::Type::Data);
  }
}
