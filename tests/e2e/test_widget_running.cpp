// The built widget on the test session's X display and session bus: it shows the no-data state,
// sits on the desktop the way a desktop widget does, and shows the new score as soon as the
// application stores a snapshot and asks for a reload — but not when someone else asks. A
// snapshot that does not decode brings back the no-data state, the next good one the numbers.
// Screenshots go to the build folder's screenshots/.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>
#include <optional>

#include "core/clock.h"
#include "core/format.h"
#include "core/theme.h"
#include "core/shared_store.h"
#include "platform/linux/dbus_widget_center.h"
#include "platform/widget_center.h"
#include "tests/e2e/running_app.h"
#include "tests/support/temp_store.h"
#include "tests/support/x11_grab.h"
#include "tests/support/session.h"

#ifndef TAMSINDOR_WIDGET_BINARY
#define TAMSINDOR_WIDGET_BINARY ""
#endif

using namespace tamsindor;

namespace {

using tamsindor::testing::hasDisplay;
using tamsindor::testing::run;
using tamsindor::testing::waitFor;

bool hasSessionBus() {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  return !address.isEmpty() && !address.startsWith(QLatin1String("disabled:"));
}

int pixelsNear(const QImage& image, const QColor& color) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - color.red()) <= 12 && std::abs(qGreen(p) - color.green()) <= 12 &&
          std::abs(qBlue(p) - color.blue()) <= 12) {
        ++count;
      }
    }
  }
  return count;
}

SharedStore::WidgetSnapshot today(int64_t score) {
  SharedStore::WidgetSnapshot s;
  s.score = score;
  s.scoreLabel = scoreLabel(score);
  s.productiveTime = 9000;
  s.contextSwitches = 23;
  s.longestStreak = 2700;
  s.weekScores = {55, 61, score};
  s.weekDays = std::vector<Date>{clock::now() - 2 * 86400.0, clock::now() - 86400.0, clock::now()};
  s.hasData = true;
  s.updatedAt = clock::now();
  return s;
}

class RunningWidget : public ::testing::Test {
 protected:
  void SetUp() override {
    TAMSINDOR_NEEDS_SESSION(hasDisplay() && hasSessionBus(), "needs the test session (scripts/test.sh)");
    ASSERT_TRUE(QFile::exists(QStringLiteral(TAMSINDOR_WIDGET_BINARY))) << "the widget was not built";
    // This test is the application: it owns the application's bus name and reloads the widget
    // the way the application does.
    bus_ = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus_.registerService(QString::fromLatin1("com.halvoro.Tamsindor")));
    center_ = std::make_unique<DBusWidgetCenter>(bus_);
  }

  void TearDown() override {
    if (widget_ && widget_->state() != QProcess::NotRunning) {
      widget_->terminate();
      if (!widget_->waitForFinished(5000)) {
        widget_->kill();
        widget_->waitForFinished(2000);
      }
    }
    if (bus_.isConnected()) bus_.unregisterService(QString::fromLatin1("com.halvoro.Tamsindor"));
  }

  // Starts the widget and waits for its window; the window id, or 0.
  uint32_t startWidget(const QString& size) {
    widget_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    widget_->setProcessEnvironment(env);
    widget_->setProcessChannelMode(QProcess::ForwardedChannels);
    widget_->start(QStringLiteral(TAMSINDOR_WIDGET_BINARY), {QStringLiteral("--size"), size});
    if (!widget_->waitForStarted(5000)) return 0;
    uint32_t window = 0;
    waitFor(
        [&] {
          const auto out = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--pid"), QString::number(widget_->processId())});
          if (out && !out->isEmpty()) window = out->split(QLatin1Char('\n')).front().toUInt();
          return window != 0 || widget_->state() == QProcess::NotRunning;
        },
        20000);
    return window;
  }

  QString title(uint32_t window) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(window)}).value_or(QString());
  }

  bool titleBecomes(uint32_t window, const QString& expected, int timeoutMs = 10000) {
    return waitFor([&] { return title(window) == expected; }, timeoutMs);
  }

  QString property(uint32_t window, const char* name) {
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QString::fromLatin1(name)})
        .value_or(QString());
  }

  // The window as the screen shows it, saved for a person to look at.
  QImage screenshot(uint32_t window, const QString& name) {
    const QString dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(dir);
    const QImage image = tamsindor::testing::grabWindow(window);
    EXPECT_FALSE(image.isNull()) << "could not grab window " << window;
    if (!image.isNull()) {
      EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name));
    }
    return image;
  }

  TempStore store;
  QDBusConnection bus_{QString()};
  std::unique_ptr<DBusWidgetCenter> center_;
  std::unique_ptr<QProcess> widget_;
};

TEST_F(RunningWidget, ShowsTheNewScoreWhenTheApplicationAsks) {
  const uint32_t window = startWidget(QStringLiteral("medium"));
  ASSERT_NE(window, 0u) << "no widget window appeared";

  // Nothing stored yet: the no-data state.
  EXPECT_TRUE(titleBecomes(window, QStringLiteral("Focus Dashboard: No data yet")));
  const QImage empty = screenshot(window, QStringLiteral("widget_medium_nodata.png"));

  // On the desktop: below the other windows, on every workspace, out of the task bar and pager,
  // never focused.
  const QString state = property(window, "_NET_WM_STATE");
  // (Every workspace is the desktop number 0xFFFFFFFF; openbox does not list a sticky state.)
  for (const char* s : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    EXPECT_TRUE(state.contains(QLatin1String(s))) << s << " missing: " << state.toStdString();
  }
  EXPECT_TRUE(property(window, "_NET_WM_DESKTOP").endsWith(QStringLiteral("4294967295")))
      << property(window, "_NET_WM_DESKTOP").toStdString();
  EXPECT_TRUE(property(window, "WM_HINTS").contains(QStringLiteral("accepts input or input focus: False")))
      << property(window, "WM_HINTS").toStdString();
  // Without the WM_TAKE_FOCUS protocol a window manager has no way to make it the active window.
  EXPECT_FALSE(property(window, "WM_PROTOCOLS").contains(QStringLiteral("WM_TAKE_FOCUS")))
      << property(window, "WM_PROTOCOLS").toStdString();
  run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
  QTest::qWait(300);
  // The keyboard focus is what the widget must never take. (Which window the window manager
  // calls active can lag behind after another client's window went away.)
  const auto focused = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
  EXPECT_NE(focused.value_or(QString()).toUInt(), window) << "the widget took the keyboard focus";
  EXPECT_TRUE(property(window, "WM_CLASS").contains(QStringLiteral("\"TamsindorWidget\"")));

  // The application stores a snapshot and asks for a reload.
  SharedStore::saveSnapshot(store.suite(), today(82), center_.get());
  EXPECT_TRUE(titleBecomes(window, QStringLiteral("Focus Dashboard: 82 out of 100, Great")));
  QTest::qWait(300);
  // What it drew: the ring's teal arc of 82, beyond the few teal pixels of the streak symbol.
  const QImage shown = screenshot(window, QStringLiteral("widget_medium_82.png"));
  EXPECT_GT(pixelsNear(shown, Theme::teal()), pixelsNear(empty, Theme::teal()) + 200);

  // Another program on the bus cannot make it read: a new value without the application's
  // signal stays unseen...
  {
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("intruder"));
    ASSERT_TRUE(other.isConnected());
    Defaults suite(Defaults::appGroupPath());
    ASSERT_TRUE(suite.set(SharedStore::kSnapshotKey, codec::encode(today(37))));
    other.send(QDBusMessage::createSignal(QString::fromLatin1(DBusWidgetCenter::kObjectPath),
                                          QString::fromLatin1(DBusWidgetCenter::kInterface),
                                          QString::fromLatin1(DBusWidgetCenter::kSignal)));
    QTest::qWait(1500);
    EXPECT_EQ(title(window), QStringLiteral("Focus Dashboard: 82 out of 100, Great"));
    QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
  }
  // ...until the application asks.
  center_->reloadAllTimelines();
  EXPECT_TRUE(titleBecomes(window, QStringLiteral("Focus Dashboard: 37 out of 100, Needs Work")));

  // A value that does not decode: the no-data state, still running; the next good one: the numbers.
  {
    Defaults suite(Defaults::appGroupPath());
    ASSERT_TRUE(suite.set(SharedStore::kSnapshotKey, QByteArray("{\"score\": 9")));
  }
  center_->reloadAllTimelines();
  EXPECT_TRUE(titleBecomes(window, QStringLiteral("Focus Dashboard: No data yet")));
  SharedStore::saveSnapshot(store.suite(), today(91), center_.get());
  EXPECT_TRUE(titleBecomes(window, QStringLiteral("Focus Dashboard: 91 out of 100, Excellent")));
  EXPECT_EQ(widget_->state(), QProcess::Running);
}

TEST_F(RunningWidget, RejectsAnUnknownSize) {
  QProcess process;
  process.start(QStringLiteral(TAMSINDOR_WIDGET_BINARY), {QStringLiteral("--size"), QStringLiteral("huge")});
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_TRUE(process.readAllStandardError().contains("unknown size"));
}

}  // namespace
