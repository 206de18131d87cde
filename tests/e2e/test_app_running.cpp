// The built program on the test session's X display and session bus: its window appears, its
// own window is never recorded while other clients are, a second launch hands over to the first,
// and quitting stores the last usage. The windows are grabbed from the X server into the build
// folder as PNG files, for a person to look at.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/shared_store.h"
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
  EXPECT_TRUE(MacOSActivityTracker::isOwnApp(self));

  QTest::qWait(1500);  // the first paints
  saveScreenshot(window, QStringLiteral("onboarding.png"));
  EXPECT_TRUE(endApp());
  EXPECT_FALSE(store.standard().boolValue(kOnboardingKey).value_or(false)) << "onboarding was not finished";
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
    EXPECT_FALSE(MacOSActivityTracker::isOwnApp(record)) << record.bundleIdentifier.toStdString();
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
  MacOSActivityTracker::saveCategoryOverrides({{QStringLiteral("org.example.editor"), AppCategory::productive},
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
      records.push_back(trackedSession(QString::fromLatin1(step.bundle), QString::fromLatin1(step.name), t, span * step.share));
      t = t + span * step.share + 20;
    }
    store.standard().set(calendar::trackerDayKey(*day), codec::encode(records));
    SharedStore::saveDailySummary(MacOSActivityTracker::buildDailySummary(records, *day));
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
