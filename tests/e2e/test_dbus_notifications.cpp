// Notifications through the session bus of the test session, against a fake notification
// service on a connection of its own. Skipped where no session bus is reachable.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <memory>
#include <optional>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/goal_alerts.h"
#include "core/model.h"
#include "platform/linux/dbus_notifier.h"
#include "tests/support/fake_notification_server.h"
#include "tests/support/temp_store.h"
#include "tests/support/session.h"

using namespace tamsindor;
using tamsindor::testing::FakeNotificationServer;

namespace {

// Runs DBusNotifier and the goal and low-score checks against a fake server and compares what that
// server recorded with what was asked. The fixture starts no server by itself: a test calls
// startServer at the moment the service should appear, and several begin without one on purpose.
// Replies arrive through the Qt event loop, so the authorize and add helpers spin it until the
// callback has run or ten seconds have passed. The later tests add a TempStore, where the checks
// keep their marks, and read it next to the server's call list.
const QString kService = QStringLiteral("org.freedesktop.Notifications");

// One enabled goal that any day reaches (zero hours of neutral time); returns its id.
QString storeReachedGoal(TempStore& store) {
  // The same text goes into the stored goal and back to the caller, who compares it byte for byte
  // with the marks list.
  const QString id = QStringLiteral("6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B");
  store.standard().set(QStringLiteral("tamsindor.goals.v1"),
                       QByteArray(R"([{"id":")") + id.toLatin1() +
                           R"(","title":"Deep","targetHours":0,"category":"Neutral","isEnabled":true,"icon":"x"}])");
  return id;
}

// An empty error alone is ambiguous: with done set it means success, with done unset the callback
// never came.
struct AddResult {
  bool done = false;
  std::optional<QString> error;
};

class DBusNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    TAMSINDOR_NEEDS_SESSION(QDBusConnection::sessionBus().isConnected(), "no session bus reachable");
    // With a real service on the bus the fake could not take the name, and the tests that expect
    // no service would get answers. A failed query counts as not owned.
    QDBusReply<bool> owned = QDBusConnection::sessionBus().interface()->isServiceRegistered(kService);
    TAMSINDOR_NEEDS_SESSION(!(owned.isValid() && owned.value()), "a notification service already runs on this bus");
    // connectToBus returns the existing connection when a name is already in use, so a number per
    // test guarantees a fresh one.
    static int counter = 0;
    serverConnectionName_ = QStringLiteral("fake-notification-server-%1").arg(++counter);
  }
  void TearDown() override {
    // The server goes before the connection it was built on is closed.
    server_.reset();
    // The name is still empty when SetUp left early, and then there is nothing to close.
    if (!serverConnectionName_.isEmpty()) QDBusConnection::disconnectFromBus(serverConnectionName_);
  }

  // The reference stays valid until TearDown or a second startServer, which replaces the object.
  FakeNotificationServer& startServer() {
    server_ = std::make_unique<FakeNotificationServer>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, serverConnectionName_));
    EXPECT_TRUE(server_->isRegistered());
    return *server_;
  }

  // Returns an empty optional on timeout. That equals neither true nor false, so comparing the
  // result with false fails if no answer came at all.
  static std::optional<bool> authorize(Notifier& notifier) {
    std::optional<bool> answer;
    notifier.queryAuthorization([&](bool authorized) { answer = authorized; });
    EXPECT_FALSE(answer.has_value()) << "the answer must not come inside the call";
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, 10000);
    return answer;
  }

  // Waits for the callback and copies its error; check done as well where a timeout must not look
  // like success.
  static AddResult add(Notifier& notifier, const NotificationRequest& request) {
    AddResult result;
    notifier.add(request, [&](std::optional<QString> error) {
      result.done = true;
      result.error = error;
    });
    (void)QTest::qWaitFor([&] { return result.done; }, 10000);
    return result;
  }

  std::unique_ptr<FakeNotificationServer> server_;
  QString serverConnectionName_;
};

// The same notifier is asked twice, so a first refusal must not stick once the service has
// appeared.
TEST_F(DBusNotifications, AuthorisedOnlyWhileTheServiceAnswers) {
  DBusNotifier notifier;
  EXPECT_EQ(authorize(notifier), false) << "no service yet";
  startServer();
  EXPECT_EQ(authorize(notifier), true);
}

TEST_F(DBusNotifications, NotifyCarriesTheRequestAndReplacesByIdentifier) {
  FakeNotificationServer& server = startServer();
  DBusNotifier notifier;

  ASSERT_FALSE(add(notifier, {QStringLiteral("goal-A"), QStringLiteral("Goal achieved: <b>Deep</b> & co!"),
                              QStringLiteral("You hit 4h of \"productive\" time <today>. Great work!")})
                   .error.has_value());
  ASSERT_EQ(server.calls().size(), 1u);
  const FakeNotificationServer::Call first = server.calls()[0];  // a copy: the list grows
  EXPECT_EQ(first.appName, QStringLiteral("Tamsindor"));
  EXPECT_EQ(first.appIcon, QStringLiteral("com.halvoro.Tamsindor"));
  // In the notification protocol 0 means that nothing is replaced.
  EXPECT_EQ(first.replacesId, 0u);
  // The summary is plain text for every server; only the body may be read as markup.
  EXPECT_EQ(first.summary, QStringLiteral("Goal achieved: <b>Deep</b> & co!"));
  // Only the angle brackets change here, <today> to &lt;today&gt;; the quotation marks arrive as
  // they were.
  EXPECT_EQ(first.body, QStringLiteral("You hit 4h of \"productive\" time &lt;today&gt;. Great work!"));
  EXPECT_TRUE(first.actions.isEmpty());
  // -1 leaves the display time to the server.
  EXPECT_EQ(first.expireTimeout, -1);
  EXPECT_EQ(first.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
  EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("com.halvoro.Tamsindor"));

  // Another identifier is a notification of its own; the same identifier replaces its last one.
  NotificationRequest quiet{QStringLiteral("focus-score-low"), QStringLiteral("t"), QStringLiteral("b"), false};
  ASSERT_FALSE(add(notifier, quiet).error.has_value());
  ASSERT_FALSE(add(notifier, {QStringLiteral("goal-A"), QStringLiteral("again"), QStringLiteral("b")}).error.has_value());
  ASSERT_FALSE(add(notifier, quiet).error.has_value());
  // The calls are goal-A, quiet, goal-A, quiet at indexes 0 to 3. The notifier has to keep one
  // server id per identifier: call 2 must name the id returned for call 0, although call 1 came in
  // between, and call 3 the id from call 1.
  ASSERT_EQ(server.calls().size(), 4u);
  EXPECT_EQ(server.calls()[1].replacesId, 0u);
  // The false at the end of the quiet request drops the sound hint, while the desktop entry is
  // still sent.
  EXPECT_FALSE(server.calls()[1].hints.contains(QStringLiteral("sound-name")));
  EXPECT_TRUE(server.calls()[1].hints.contains(QStringLiteral("desktop-entry")));
  EXPECT_NE(server.calls()[1].returnedId, first.returnedId);
  EXPECT_EQ(server.calls()[2].replacesId, first.returnedId);
  EXPECT_EQ(server.calls()[3].replacesId, server.calls()[1].returnedId);
}

TEST_F(DBusNotifications, FailuresAreReportedNotShown) {
  DBusNotifier notifier;
  // No service on the bus.
  const AddResult noServer = add(notifier, {QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("b")});
  EXPECT_TRUE(noServer.done);
  EXPECT_TRUE(noServer.error.has_value() && !noServer.error->isEmpty());

  // The service refuses.
  FakeNotificationServer& server = startServer();
  server.setFailNotify(true);
  const AddResult refused = add(notifier, {QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("b")});
  EXPECT_TRUE(refused.error.has_value());
  // The refused call is recorded too; the earlier request never reached a server, so the count is
  // one.
  EXPECT_EQ(server.calls().size(), 1u);
}

TEST_F(DBusNotifications, AServiceThatNeverAnswersIsNotAuthorisedAfterTheTimeLimit) {
  FakeNotificationServer& server = startServer();
  server.setSilent(true);
  // The second argument shortens the notifier's time limit. The answer must therefore come well
  // before the helper gives up at 10000 ms, which the 5000 ms bound below checks with room for a
  // slow machine.
  DBusNotifier notifier(QDBusConnection::sessionBus(), 300);
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(authorize(notifier), false);
  EXPECT_LT(timer.elapsed(), 5000);
}

// Needs no bus at all, so it runs everywhere.
TEST(DBusNotifierWithoutBus, NothingIsShownAndNothingBreaks) {
  const QString name = QStringLiteral("no-bus");
  {
    DBusNotifier notifier(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), name));
    std::optional<bool> authorized;
    std::optional<QString> error;
    notifier.queryAuthorization([&](bool a) { authorized = a; });
    // A success would be stored as an empty string, so the final check tells three cases apart: no
    // callback, success, and an error with text.
    notifier.add({QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("b")},
                 [&](std::optional<QString> e) { error = e.value_or(QString()); });
    EXPECT_FALSE(authorized.has_value()) << "the answer must not come inside the call";
    (void)QTest::qWaitFor([&] { return authorized.has_value() && error.has_value(); }, 10000);
    EXPECT_EQ(authorized, false);
    EXPECT_TRUE(error.has_value() && !error->isEmpty());
  }
  QDBusConnection::disconnectFromBus(name);
}

TEST_F(DBusNotifications, CallbacksDieWithTheNotifier) {
  // A running server makes sure that replies are really on their way when the notifier is
  // destroyed.
  startServer();
  bool called = false;
  {
    DBusNotifier notifier;
    notifier.queryAuthorization([&](bool) { called = true; });
    notifier.add({QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("b")},
                 [&](std::optional<QString>) { called = true; });
  }
  // Gives late replies time to arrive; they must not reach the callbacks of the destroyed
  // notifier.
  QTest::qWait(300);
  EXPECT_FALSE(called);
}

// The checks of the core, through the real notifier, end to end.
TEST_F(DBusNotifications, GoalAndLowScoreAlertsReachTheService) {
  TempStore store;
  const Date now = Date::fromQDateTime(QDateTime(QDate(2025, 6, 2), QTime(16, 0), QTimeZone::utc()));
  // Fixes the clock to the day of the summary, so that both rounds of checks fall on the same
  // date.
  clock::setNowProviderForTesting([now] { return now; });
  const QString id = QStringLiteral("6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B");
  store.standard().set(QStringLiteral("tamsindor.goals.v1"),
                       QByteArray(R"([{"id":")") + id.toLatin1() +
                           R"(","title":"<i>Deep</i> & Work","targetHours":1,"category":"Productive",)"
                           R"("isEnabled":true,"icon":"brain"}])");
  DailySummary today = DailySummary::empty(now);
  AppUsageRecord r;
  r.id = newId();
  r.category = AppCategory::productive;
  // 8280 seconds are 2.3 hours, above the goal's target of 1 hour. The expected body says 1h
  // because it names the target, not the time spent.
  r.sessionDuration = 8280.0;
  today.appUsageRecords = {r};
  today.totalScreenTime = 8280.0;
  today.focusScore = 42;

  FakeNotificationServer& server = startServer();
  DBusNotifier notifier;
  checkGoalAlerts(store.standard(), today, notifier);
  checkLowScoreNotification(store.standard(), today, notifier);
  (void)QTest::qWaitFor([&] { return server.calls().size() >= 2; }, 10000);
  // A little longer than needed for two calls, so that a surplus third one would show up in the
  // count.
  QTest::qWait(100);
  ASSERT_EQ(server.calls().size(), 2u);
  EXPECT_EQ(server.calls()[0].summary, QStringLiteral("Goal achieved: <i>Deep</i> & Work!"));
  EXPECT_EQ(server.calls()[0].body, QStringLiteral("You hit 1h of productive time today. Great work!"));
  EXPECT_EQ(server.calls()[1].summary, QStringLiteral("Focus score is low"));
  EXPECT_EQ(server.calls()[1].body,
            QStringLiteral("Today's focus score is 42. A short distraction-free block could turn it around."));
  for (const auto& call : server.calls()) {
    EXPECT_EQ(call.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
  }

  // Nothing more the same day.
  checkGoalAlerts(store.standard(), today, notifier);
  checkLowScoreNotification(store.standard(), today, notifier);
  QTest::qWait(300);
  EXPECT_EQ(server.calls().size(), 2u);
  EXPECT_EQ(store.standard().dataValue(QStringLiteral("tamsindor.goalNotify.ids")),
            QByteArray("[\"") + id.toLatin1() + "\"]");
  // Drops the fixed time; the tests below read clock::now() themselves.
  clock::setNowProviderForTesting({});
}

TEST_F(DBusNotifications, GoalMarksAreTakenBackWhenTheServiceIsMissing) {
  TempStore store;
  const QString id = storeReachedGoal(store);
  DBusNotifier notifier;
  checkGoalAlerts(store.standard(), DailySummary::empty(clock::now()), notifier);
  // The mark is written during the check, before the failure can come back through the event loop.
  EXPECT_EQ(store.standard().dataValue(QStringLiteral("tamsindor.goalNotify.ids")),
            QByteArray("[\"") + id.toLatin1() + "\"]");
  (void)QTest::qWaitFor([&] { return store.standard().dataValue(QStringLiteral("tamsindor.goalNotify.ids")) ==
                               QByteArray("[]"); },
                  10000);
  // Taking the mark back leaves an empty list, not a missing key.
  EXPECT_EQ(store.standard().dataValue(QStringLiteral("tamsindor.goalNotify.ids")), QByteArray("[]"));
}

// A desktop without a notification service: once it is known to refuse, the checks that run at
// every load leave the store alone instead of marking and taking back; a service that appears is
// asked at the next check.
TEST_F(DBusNotifications, AKnownRefusalSkipsTheMarksUntilAServiceAppears) {
  TempStore store;
  const QString id = storeReachedGoal(store);
  DailySummary low = DailySummary::empty(clock::now());
  low.totalScreenTime = 7200.0;
  low.focusScore = 20;
  DBusNotifier notifier;
  EXPECT_FALSE(notifier.knownUnauthorized()) << "nothing asked yet";
  // This refusal is what teaches the notifier its state; the checks below depend on it having been
  // asked.
  EXPECT_EQ(authorize(notifier), false);
  EXPECT_TRUE(notifier.knownUnauthorized());

  // The day's first check still forgets earlier marks; no mark is made.
  checkGoalAlerts(store.standard(), low, notifier);
  checkLowScoreNotification(store.standard(), low, notifier);
  EXPECT_FALSE(store.standard().contains(QStringLiteral("tamsindor.goalNotify.ids")));
  EXPECT_FALSE(store.standard().contains(QStringLiteral("tamsindor.scoreNotify.date")));
  // The later loads' checks write nothing at all, and nothing is taken back afterwards.
  QSignalSpy writes(&store.standard(), &Defaults::valueChanged);
  for (int i = 0; i < 3; ++i) {
    checkGoalAlerts(store.standard(), low, notifier);
    checkLowScoreNotification(store.standard(), low, notifier);
  }
  QTest::qWait(200);
  EXPECT_EQ(writes.count(), 0);

  FakeNotificationServer& server = startServer();
  // The state must clear by itself when the name appears, since authorize is not called again.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !notifier.knownUnauthorized(); }, 5000));
  checkGoalAlerts(store.standard(), low, notifier);
  checkLowScoreNotification(store.standard(), low, notifier);
  // One reached goal and one low score of 20 make two calls, and both marks are now kept.
  EXPECT_TRUE(QTest::qWaitFor([&] { return server.calls().size() == 2u; }, 10000));
  EXPECT_EQ(store.standard().dataValue(QStringLiteral("tamsindor.goalNotify.ids")),
            QByteArray("[\"") + id.toLatin1() + "\"]");
  EXPECT_TRUE(store.standard().contains(QStringLiteral("tamsindor.scoreNotify.date")));
}

}  // namespace
