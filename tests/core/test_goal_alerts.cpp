/*
 * Covers goal alerts from their hour text and the evaluation of a day up to the checks that read
 * the store and post through a notifier. evaluateGoals is given the goals, the day and the ids
 * already alerted, while checkGoalAlerts takes goals and marks from the store, marks what is due
 * before the notifier answers, and takes marks back when posting is refused.
 * checkLowScoreNotification works alike with a single stored day. The fixture gives these checks a
 * temporary store, a settable clock and the Berlin zone. Answers normally arrive as queued events,
 * so a test has to call drain() before it looks at their effects.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QTimeZone>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/codec_alerts.h"
#include "core/goal_alerts.h"
#include "core/goals.h"
#include "core/model.h"
#include "platform/defaults.h"
#include "platform/notifier.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using GoalAlertEngine::AlertResult;
using GoalAlertEngine::GoalInput;
using GoalAlertEngine::evaluateGoals;
using GoalAlertEngine::formatGoalHours;

namespace {

// The keys are spelled out here, so a change of a key in the core code, which would orphan values
// already stored, shows up as failing tests.
const QString kGoalsKeyText = QStringLiteral("tamsindor.goals.v1");
const QString kIdsKey = QStringLiteral("tamsindor.goalNotify.ids");
const QString kGoalDateKey = QStringLiteral("tamsindor.goalNotify.date");
const QString kScoreDateKey = QStringLiteral("tamsindor.scoreNotify.date");

// This id is parsed from lower-case text, yet its expected text further down is upper case.
// Notification identifiers and stored marks must use the upper-case form without braces, while
// QUuid::toString gives lower case with braces by default.
const QUuid kDeepWorkId = QUuid::fromString(QStringLiteral("6f1c2e0a-3b4d-4e5f-8a9b-0c1d2e3f4a5b"));
const QUuid kSocialId = QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
const QString kDeepWorkText = QStringLiteral("6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B");
const QString kSocialText = QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");

AppUsageRecord record(AppCategory category, double seconds) {
  AppUsageRecord r;
  r.id = newId();
  r.bundleIdentifier = QStringLiteral("org.example.app");
  r.appName = QStringLiteral("App");
  r.category = category;
  r.startTime = Date(7.6e8);
  // The end is derived from the start, so the span and sessionDuration agree.
  r.endTime = r.startTime + seconds;
  r.sessionDuration = seconds;
  return r;
}

// Screen time is not summed from the records. Goal tests pass records and leave it at 0, and
// low-score tests pass it without records, which shows that the two checks draw on different
// fields.
DailySummary dayWith(std::vector<AppUsageRecord> records, double screenTime = 0.0, int64_t score = 0) {
  DailySummary d = DailySummary::empty(Date(7.6e8));
  d.appUsageRecords = std::move(records);
  d.totalScreenTime = screenTime;
  d.focusScore = score;
  return d;
}

// The category is plain text and not the enum, so a test can also pass one that no category
// matches.
GoalInput input(QUuid id, const char* title, double target, const char* category, bool enabled = true) {
  return GoalInput{id, QString::fromUtf8(title), target, QString::fromUtf8(category), enabled};
}

// A notifier that answers later on the main thread, like a real service, or (immediate) from
// inside the call, which the checks must survive just as well.
class RecordingNotifier final : public Notifier {
 public:
  bool authorized = true;
  std::optional<QString> addError;  // every add fails with this when set
  QSet<QString> failingIdentifiers;  // adds of these fail
  bool immediate = false;
  int queries = 0;
  std::vector<NotificationRequest> requests;

  void queryAuthorization(AuthorizationHandler done) override {
    ++queries;
    // The answer is fixed at the time of the call. Changing `authorized` afterwards does not
    // affect an answer still in the queue.
    const bool answer = authorized;
    run([done, answer] { done(answer); });
  }
  void add(const NotificationRequest& request, CompletionHandler done) override {
    // Recorded before the outcome is known, so `requests` counts attempts, including those that
    // are then rejected.
    requests.push_back(request);
    if (!done) return;
    std::optional<QString> error = addError;
    // An identifier listed here fails even when addError is empty, which lets one of several
    // notifications fail alone.
    if (failingIdentifiers.contains(request.identifier)) error = QStringLiteral("rejected");
    run([done, error] { done(error); });
  }

 private:
  // Delivers an answer in one of the two modes. The queued one needs a QCoreApplication to exist
  // and runs nothing until posted events are sent, so a test can act in the gap between the
  // question and the answer.
  void run(std::function<void()> f) {
    if (immediate) {
      f();
    } else {
      QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
    }
  }
};

// Runs queued answers to their end. One can lead to the next: the authorization answer causes
// adds, a failed add causes an unmark, and the unmark is queued again. The test's notifier must
// still be alive here, because those adds are made on it.
void drain() {
  for (int i = 0; i < 10; ++i) QCoreApplication::sendPostedEvents();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// formatGoalHours

TEST(FormatGoalHours, WholeHoursAndMinutes) {
  struct Row {
    double hours;
    const char* text;
  };
  // Minutes are truncated, but with a small allowance for binary fractions: 2.3 h has a fraction
  // of just under 0.3, which times 60 is just under 18, and the result must still be 18 minutes.
  // 0.9999 h is 59.994 minutes and stays 59. At 1e17 neighbouring doubles are 16 apart, so no
  // minutes remain, and larger values saturate at the int64 maximum.
  const Row rows[] = {
      {0.5, "30m"},
      {2.0, "2h"},
      {1.5, "1h 30m"},
      {1.25, "1h 15m"},
      {0.005, "0m"},
      {0.0, "0m"},
      {-0.0, "0m"},
      {4.0, "4h"},
      {0.9999, "59m"},     // truncated, never rounded up
      {23.99, "23h 59m"},  // 59.4 minutes
      {1.0 + 59.5 / 60.0, "1h 59m"},
      // Values a hair under a whole minute through binary representation keep that minute.
      {2.3, "2h 18m"},
      {8280.0 / 3600.0, "2h 18m"},
      {1.0 / 3.0, "20m"},
      {std::nextafter(2.0, 0.0), "2h"},
      {0.1, "6m"},
      // Values without meaningful minutes, and values that are not numbers at all.
      {1e17, "100000000000000000h"},
      {std::numeric_limits<double>::infinity(), "9223372036854775807h"},
      {1e300, "9223372036854775807h"},
      {std::nan(""), "0m"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(formatGoalHours(row.hours).toStdString(), row.text) << row.hours;
  }
}

TEST(FormatGoalHours, EveryWholeMinuteOfSecondsSurvivesTheConversionToHours) {
  // Hours reach the formatter as a sum of seconds divided by 3600; a whole number of minutes
  // must come out whole, for every minute of ten days.
  for (int64_t minutes = 0; minutes <= 10 * 24 * 60; ++minutes) {
    // The same division the real hours go through. 138 minutes, for instance, are 8280 s, which
    // divided by 3600 gives 2.3.
    const double hours = static_cast<double>(minutes * 60) / 3600.0;
    const int64_t h = minutes / 60;
    const int64_t m = minutes % 60;
    const QString expected = h < 1    ? QString::number(m) + QStringLiteral("m")
                             : m < 1 ? QString::number(h) + QStringLiteral("h")
                                     : QStringLiteral("%1h %2m").arg(h).arg(m);
    // Fatal, so a systematic error stops at the first bad minute instead of reporting thousands.
    ASSERT_EQ(formatGoalHours(hours), expected) << minutes << " minutes";
    // One second short of the minute is still the minute before.
    if (minutes > 0) {
      const int64_t before = minutes - 1;
      // Bounds the allowance from the other side. For 120 minutes this is 7199 s, about 1.9997 h,
      // and it must read "1h 59m", so the tolerance has to be smaller than one second.
      const double shortHours = static_cast<double>(minutes * 60 - 1) / 3600.0;
      const QString shortText = before / 60 < 1 ? QString::number(before % 60) + QStringLiteral("m")
                                : before % 60 < 1
                                    ? QString::number(before / 60) + QStringLiteral("h")
                                    : QStringLiteral("%1h %2m").arg(before / 60).arg(before % 60);
      ASSERT_EQ(formatGoalHours(shortHours), shortText) << minutes * 60 - 1 << " seconds";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// evaluateGoals

TEST(EvaluateGoals, TargetReachedGivesTheAchievedAlert) {
  // The productive records add up to 4.2 h and pass the target of 4, and the 5 distracting hours
  // do not count toward it. The text below names the target, "4h", not the time reached.
  const DailySummary today = dayWith({record(AppCategory::productive, 3.0 * 3600),
                                      record(AppCategory::distracting, 5.0 * 3600),
                                      record(AppCategory::productive, 1.2 * 3600)});
  const std::vector<AlertResult> alerts =
      evaluateGoals({input(kDeepWorkId, "Deep Work", 4.0, "Productive")}, today, {});
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].goalID, kDeepWorkId);
  EXPECT_EQ(alerts[0].notificationIdentifier, QStringLiteral("goal-") + kDeepWorkText);
  EXPECT_EQ(alerts[0].title, QStringLiteral("Goal achieved: Deep Work!"));
  EXPECT_EQ(alerts[0].body, QStringLiteral("You hit 4h of productive time today. Great work!"));
  EXPECT_FALSE(alerts[0].isLimit);
}

TEST(EvaluateGoals, LimitReachedReportsTheHoursUsed) {
  const DailySummary today = dayWith({record(AppCategory::distracting, 1.5 * 3600)});
  const std::vector<AlertResult> alerts =
      evaluateGoals({input(kSocialId, "Social media", 1.0, "Distracting")}, today, {});
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].notificationIdentifier, QStringLiteral("goal-") + kSocialText);
  EXPECT_EQ(alerts[0].title, QStringLiteral("Limit reached: Social media"));
  // A limit names the time used, 1h 30m, and not the limit of 1h, unlike the text of an achieved
  // goal.
  EXPECT_EQ(alerts[0].body, QStringLiteral("You've used 1h 30m on distracting apps today. Time to step away."));
  EXPECT_TRUE(alerts[0].isLimit);
}

TEST(EvaluateGoals, WhichGoalsAlert) {
  const DailySummary today = dayWith({record(AppCategory::productive, 2.0 * 3600),
                                      record(AppCategory::entertainment, 0.5 * 3600),
                                      record(AppCategory::utilities, 0.2 * 3600)});
  struct Row {
    const char* what;
    GoalInput goal;
    QSet<QString> notified;
    bool alerts;
  };
  // Reaching the target exactly is enough, so a zero target is met by a category with no time at
  // all. A NaN target never alerts, since comparisons with NaN are false. Category text has to
  // match exactly, including case, and a goal whose category is unknown is skipped even with a
  // target of 0. Only the goal's own id in the notified set holds it back.
  const Row rows[] = {
      {"exactly reached", input(kDeepWorkId, "g", 2.0, "Productive"), {}, true},
      {"a second short", input(kDeepWorkId, "g", 2.0 + 1.0 / 3600, "Productive"), {}, false},
      {"paused", input(kDeepWorkId, "g", 1.0, "Productive", false), {}, false},
      {"category text in lower case", input(kDeepWorkId, "g", 1.0, "productive"), {}, false},
      {"category text unknown", input(kDeepWorkId, "g", 0.0, "Work"), {}, false},
      {"already alerted today", input(kDeepWorkId, "g", 1.0, "Productive"), {kDeepWorkText}, false},
      {"another goal alerted", input(kDeepWorkId, "g", 1.0, "Productive"), {kSocialText}, true},
      {"entertainment is a limit", input(kDeepWorkId, "g", 0.5, "Entertainment"), {}, true},
      {"zero target, no time", input(kDeepWorkId, "g", 0.0, "Communication"), {}, true},
      {"NaN target", input(kDeepWorkId, "g", std::nan(""), "Productive"), {}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(evaluateGoals({row.goal}, today, row.notified).size(), row.alerts ? 1u : 0u) << row.what;
  }

  // Distracting and entertainment goals are limits, while productive and utilities goals are
  // targets. The category appears in lower case inside the sentence.
  const std::vector<AlertResult> limit =
      evaluateGoals({input(kSocialId, "Shows", 0.5, "Entertainment")}, today, {});
  ASSERT_EQ(limit.size(), 1u);
  EXPECT_EQ(limit[0].body, QStringLiteral("You've used 30m on entertainment apps today. Time to step away."));
  const std::vector<AlertResult> utilities = evaluateGoals({input(kSocialId, "Tools", 0.2, "Utilities")}, today, {});
  ASSERT_EQ(utilities.size(), 1u);
  EXPECT_EQ(utilities[0].body, QStringLiteral("You hit 12m of utilities time today. Great work!"));
}

TEST(EvaluateGoals, KeepsGoalOrder) {
  const DailySummary today = dayWith({record(AppCategory::productive, 3600), record(AppCategory::distracting, 3600)});
  // The goals are listed in the opposite order to the records, so the result can only match if it
  // follows the goals.
  const std::vector<AlertResult> alerts = evaluateGoals(
      {input(kSocialId, "b", 1.0, "Distracting"), input(kDeepWorkId, "a", 1.0, "Productive")}, today, {});
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].goalID, kSocialId);
  EXPECT_EQ(alerts[1].goalID, kDeepWorkId);
}

// ---------------------------------------------------------------------------------------------
// Stored JSON

TEST(AlertCodec, GoalInputsNeedTheirFiveKeys) {
  // Shows what decoding accepts: a lower-case id, a whole number for the hours, an unknown
  // category kept as text, and an extra key that is ignored.
  const QByteArray good =
      R"([{"id":"6f1c2e0a-3b4d-4e5f-8a9b-0c1d2e3f4a5b","title":"Deep","targetHours":4,"category":"Nope",)"
      R"("isEnabled":false,"extra":1}])";
  const auto goals = codec::decodeGoalInputs(good);
  ASSERT_TRUE(goals.has_value());
  ASSERT_EQ(goals->size(), 1u);
  EXPECT_EQ((*goals)[0], input(kDeepWorkId, "Deep", 4.0, "Nope", false));

  // In order: isEnabled missing, an id in braces, hours given as text, an object in place of the
  // array, and text that is not JSON. Each gives no value at all, which a caller can tell apart
  // from an empty list.
  const QByteArray bad[] = {
      R"([{"id":"6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B","title":"Deep","targetHours":4,"category":"Productive"}])",
      R"([{"id":"{6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B}","title":"Deep","targetHours":4,"category":"Productive","isEnabled":true}])",
      R"([{"id":"6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B","title":"Deep","targetHours":"4","category":"Productive","isEnabled":true}])",
      R"({"id":"x"})",
      "not json",
  };
  for (const QByteArray& json : bad) EXPECT_FALSE(codec::decodeGoalInputs(json).has_value()) << json.constData();
}

TEST(AlertCodec, NotifiedIdsRoundTrip) {
  const QSet<QString> ids{kSocialText, kDeepWorkText};
  const QByteArray json = codec::encodeNotifiedIds(ids);
  // QSet has no fixed order, so the encoder has to sort: the id starting with 0 comes before the
  // one starting with 6. The same marks then always give the same bytes.
  EXPECT_EQ(json, QByteArray("[\"") + kSocialText.toLatin1() + "\",\"" + kDeepWorkText.toLatin1() + "\"]");
  EXPECT_EQ(codec::decodeNotifiedIds(json), ids);
  // An empty array is a valid empty set, whereas a number in the array or an object in its place
  // is unreadable.
  EXPECT_EQ(codec::decodeNotifiedIds("[]"), QSet<QString>{});
  EXPECT_FALSE(codec::decodeNotifiedIds("[1]").has_value());
  EXPECT_FALSE(codec::decodeNotifiedIds("{}").has_value());
}

// ---------------------------------------------------------------------------------------------
// The checks and their bookkeeping

class AlertChecks : public ::testing::Test {
 protected:
  // Sets the zone before the clock, because day starts are computed in local time. Tests begin on
  // 7 March 2025 at 15:00 in Berlin.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) savedTz_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    setNow(QDateTime(QDate(2025, 3, 7), QTime(15, 0), QTimeZone("Europe/Berlin")));
    // The provider reads now_ at each call, so a later setNow moves the clock without installing
    // it again.
    clock::setNowProviderForTesting([this] { return now_; });
  }
  void TearDown() override {
    drain();  // no callback may outlive the store it writes to
    // The provider captured `this`, so it must be gone before the fixture is destroyed.
    clock::setNowProviderForTesting({});
    if (savedTz_) {
      setenv("TZ", savedTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  void setNow(const QDateTime& dt) { now_ = Date::fromQDateTime(dt); }
  // Local midnight in Unix seconds, the form in which both checks store the day they last ran for.
  double dayStart() const { return calendar::startOfDay(now_).unixSeconds(); }

  void storeGoals(const QByteArray& json) { store_.standard().set(kGoalsKeyText, json); }
  void storeStandardGoals() {
    // Upper-case ids, with an icon key that the alert decoder does not need.
    storeGoals(QByteArray(R"([{"id":")") + kDeepWorkText.toLatin1() +
               R"(","title":"Deep Work","targetHours":4,"category":"Productive","isEnabled":true,"icon":"brain"},)"
               R"({"id":")" + kSocialText.toLatin1() +
               R"(","title":"Social media","targetHours":1,"category":"Distracting","isEnabled":true,"icon":"x"}])");
  }
  // 4.2 productive hours and 1.5 distracting: both standard goals are due.
  static DailySummary bothDue() {
    return dayWith({record(AppCategory::productive, 4.2 * 3600), record(AppCategory::distracting, 1.5 * 3600)});
  }

  // An absent key reads as no marks. Unreadable data becomes a made-up entry instead, so that a
  // comparison with an empty set fails and does not hide the damage.
  QSet<QString> marks() {
    const std::optional<QByteArray> data = store_.standard().dataValue(kIdsKey);
    if (!data) return {};
    return codec::decodeNotifiedIds(*data).value_or(QSet<QString>{QStringLiteral("<unreadable>")});
  }
  std::optional<double> goalDate() { return store_.standard().doubleValue(kGoalDateKey); }
  std::optional<double> scoreDate() { return store_.standard().doubleValue(kScoreDateKey); }

  static QStringList identifiers(const RecordingNotifier& n) {
    QStringList out;
    for (const NotificationRequest& r : n.requests) out.push_back(r.identifier);
    return out;
  }

  TempStore store_;
  Date now_;
  // Empty when TZ was not set, in which case TearDown unsets it again.
  std::optional<std::string> savedTz_;
};

TEST_F(AlertChecks, AuthorisedPostsOncePerDay) {
  // The same scenario runs with queued and with immediate answers. Both passes share the store, so
  // the marks of the first are removed before the second.
  for (bool immediate : {false, true}) {
    store_.standard().remove(kIdsKey);
    store_.standard().remove(kGoalDateKey);
    storeStandardGoals();
    RecordingNotifier notifier;
    notifier.immediate = immediate;
    checkGoalAlerts(store_.standard(), bothDue(), notifier);
    drain();
    ASSERT_EQ(notifier.requests.size(), 2u) << "immediate " << immediate;
    EXPECT_EQ(notifier.requests[0].identifier, QStringLiteral("goal-") + kDeepWorkText);
    EXPECT_EQ(notifier.requests[0].title, QStringLiteral("Goal achieved: Deep Work!"));
    EXPECT_EQ(notifier.requests[0].body, QStringLiteral("You hit 4h of productive time today. Great work!"));
    EXPECT_TRUE(notifier.requests[0].sound);
    EXPECT_EQ(notifier.requests[1].identifier, QStringLiteral("goal-") + kSocialText);
    // The marks and the day they belong to are stored together. Marks count only while that day is
    // today.
    EXPECT_EQ(marks(), (QSet<QString>{kDeepWorkText, kSocialText}));
    EXPECT_EQ(goalDate(), dayStart());

    // A later load the same day posts nothing.
    setNow(QDateTime(QDate(2025, 3, 7), QTime(23, 59), QTimeZone("Europe/Berlin")));
    // 23:59 is still the same local day, so the marks hold and neither goal is posted again.
    checkGoalAlerts(store_.standard(), bothDue(), notifier);
    drain();
    EXPECT_EQ(notifier.requests.size(), 2u);
    // Puts the clock back for the second pass.
    setNow(QDateTime(QDate(2025, 3, 7), QTime(15, 0), QTimeZone("Europe/Berlin")));
  }
}

TEST_F(AlertChecks, NotAuthorisedTakesTheMarksBackAndALaterLoadRetries) {
  for (bool immediate : {false, true}) {
    // A mark from earlier today that belongs to neither goal. It is stored with today's date, as
    // otherwise the check would drop it as a mark from another day.
    store_.standard().set(kIdsKey, codec::encodeNotifiedIds({QStringLiteral("OTHER")}));
    store_.standard().set(kGoalDateKey, dayStart());
    storeStandardGoals();
    RecordingNotifier notifier;
    notifier.immediate = immediate;
    notifier.authorized = false;
    checkGoalAlerts(store_.standard(), bothDue(), notifier);
    drain();
    EXPECT_TRUE(notifier.requests.empty());
    // Only the marks this check had added are removed. Restoring nothing or clearing the whole set
    // would both fail here.
    EXPECT_EQ(marks(), QSet<QString>{QStringLiteral("OTHER")}) << "immediate " << immediate;

    notifier.authorized = true;
    // With the marks gone, the same day can be tried again as soon as permission is given.
    checkGoalAlerts(store_.standard(), bothDue(), notifier);
    drain();
    EXPECT_EQ(notifier.requests.size(), 2u);
    EXPECT_EQ(marks(), (QSet<QString>{QStringLiteral("OTHER"), kDeepWorkText, kSocialText}));
  }
}

TEST_F(AlertChecks, ARejectedNotificationIsTakenBackAlone) {
  storeStandardGoals();
  RecordingNotifier notifier;
  // Permission is granted, but the add for this one goal is rejected.
  notifier.failingIdentifiers.insert(QStringLiteral("goal-") + kSocialText);
  checkGoalAlerts(store_.standard(), bothDue(), notifier);
  drain();
  // Both attempts were made, and the rejection of one does not touch the mark of the other.
  EXPECT_EQ(notifier.requests.size(), 2u);
  EXPECT_EQ(marks(), QSet<QString>{kDeepWorkText});

  notifier.failingIdentifiers.clear();
  checkGoalAlerts(store_.standard(), bothDue(), notifier);
  drain();
  // mid(2) skips the two requests of the first check. The retry posts the rejected goal alone.
  EXPECT_EQ(identifiers(notifier).mid(2), QStringList{QStringLiteral("goal-") + kSocialText});
}

TEST_F(AlertChecks, TwoChecksBeforeTheAnswerPostOnce) {
  storeStandardGoals();
  RecordingNotifier notifier;
  checkGoalAlerts(store_.standard(), bothDue(), notifier);
  // Runs while the first question is still unanswered. What stops it is that marks are written
  // before asking; if they were written on success, four requests would follow.
  checkGoalAlerts(store_.standard(), bothDue(), notifier);
  drain();
  EXPECT_EQ(notifier.requests.size(), 2u);
}

TEST_F(AlertChecks, TheFirstCheckOfANewDayForgetsYesterdaysMarks) {
  storeStandardGoals();
  RecordingNotifier notifier;
  checkGoalAlerts(store_.standard(), bothDue(), notifier);
  drain();
  ASSERT_EQ(notifier.requests.size(), 2u);
  const double yesterday = dayStart();

  // Five minutes past midnight is a new day.
  setNow(QDateTime(QDate(2025, 3, 8), QTime(0, 5), QTimeZone("Europe/Berlin")));
  const double today = dayStart();
  EXPECT_GT(today, yesterday);
  // Today only the limit is reached so far.
  checkGoalAlerts(store_.standard(), dayWith({record(AppCategory::distracting, 3600)}), notifier);
  drain();
  EXPECT_EQ(identifiers(notifier).mid(2), QStringList{QStringLiteral("goal-") + kSocialText});
  // The Deep Work mark from yesterday is gone too, although that goal was not due today.
  EXPECT_EQ(marks(), QSet<QString>{kSocialText});
  EXPECT_EQ(goalDate(), today);

  // Days come from the calendar: 30 March 2025 has 23 hours in Berlin.
  setNow(QDateTime(QDate(2025, 3, 31), QTime(0, 30), QTimeZone("Europe/Berlin")));
  checkGoalAlerts(store_.standard(), dayWith({}), notifier);
  // There is no drain() before this, because the new day is written within the call even when no
  // goal is due. From 8 to 31 March is 23 days, one of them an hour short, so adding 23 times
  // 86400 s would land on 01:00, not midnight.
  EXPECT_EQ(goalDate(), QDateTime(QDate(2025, 3, 31), QTime(0, 0), QTimeZone("Europe/Berlin")).toSecsSinceEpoch());
  EXPECT_TRUE(marks().isEmpty());
}

TEST_F(AlertChecks, NothingHappensWhenTurnedOffOrGoalsCannotBeRead) {
  struct Row {
    const char* what;
    std::optional<Defaults::Value> preference;
    // No value stores the standard goals, an empty array removes the key, and other bytes are
    // stored as they are.
    std::optional<QByteArray> goals;
    bool alerts;
  };
  // The first goal is complete and due, the second has only a title. One unreadable goal must stop
  // the whole check and not merely be left out.
  const QByteArray unreadableGoal =
      QByteArray(R"([{"id":")") + kDeepWorkText.toLatin1() +
      R"(","title":"Deep Work","targetHours":4,"category":"Productive","isEnabled":true},{"title":"no id"}])";
  // Only a stored Boolean false turns the alerts off. An absent preference or an integer 0 leaves
  // them on.
  const Row rows[] = {
      {"turned off", Defaults::Value(false), std::nullopt, false},
      {"turned on", Defaults::Value(true), std::nullopt, true},
      {"absent preference", std::nullopt, std::nullopt, true},
      {"not a Boolean", Defaults::Value(int64_t{0}), std::nullopt, true},
      {"no goals stored", std::nullopt, QByteArray(), false},
      {"one goal unreadable", std::nullopt, unreadableGoal, false},
      {"not JSON", std::nullopt, QByteArray("{{"), false},
  };
  // Subtracting 86400 s is exact here, since no clock change falls between 6 and 7 March.
  const double yesterday = dayStart() - 86400.0;
  for (const Row& row : rows) {
    Defaults& defaults = store_.standard();
    if (row.preference) {
      defaults.set(QStringLiteral("settings.goalAlerts"), *row.preference);
    } else {
      defaults.remove(QStringLiteral("settings.goalAlerts"));
    }
    if (!row.goals) {
      storeStandardGoals();
    } else if (row.goals->isEmpty()) {
      defaults.remove(kGoalsKeyText);
    } else {
      storeGoals(*row.goals);
    }
    // Marks of yesterday: a check that goes ahead clears them, one that stops leaves them.
    defaults.set(kIdsKey, codec::encodeNotifiedIds({kDeepWorkText}));
    defaults.set(kGoalDateKey, yesterday);

    RecordingNotifier notifier;
    checkGoalAlerts(store_.standard(), bothDue(), notifier);
    drain();
    EXPECT_EQ(notifier.requests.size(), row.alerts ? 2u : 0u) << row.what;
    if (!row.alerts) {
      // A check that stops does so before asking for authorization and before touching the stored
      // day.
      EXPECT_EQ(notifier.queries, 0) << row.what;
      EXPECT_EQ(marks(), QSet<QString>{kDeepWorkText}) << row.what;
      EXPECT_EQ(goalDate(), yesterday) << row.what;
    }
  }
}

TEST_F(AlertChecks, UnreadableMarksCountAsNone) {
  storeStandardGoals();
  store_.standard().set(kIdsKey, QByteArray("garbage"));
  // NaN equals nothing, not even itself, so it cannot pass for today. The check starts a new day
  // and replaces both damaged values.
  store_.standard().set(kGoalDateKey, std::nan(""));
  RecordingNotifier notifier;
  checkGoalAlerts(store_.standard(), bothDue(), notifier);
  drain();
  EXPECT_EQ(notifier.requests.size(), 2u);
  EXPECT_EQ(marks(), (QSet<QString>{kDeepWorkText, kSocialText}));
  EXPECT_EQ(goalDate(), dayStart());
}

TEST_F(AlertChecks, UnmarkRunsLaterOnTheMainThread) {
  store_.standard().set(kIdsKey, codec::encodeNotifiedIds({kDeepWorkText, kSocialText}));
  unmarkNotified(store_.standard(), {kDeepWorkId});
  // The call has only queued its work at this point, so the store is unchanged until the events
  // are sent. Code that reads the marks right after unmarking still sees the old ones.
  EXPECT_EQ(marks(), (QSet<QString>{kDeepWorkText, kSocialText}));
  drain();
  EXPECT_EQ(marks(), QSet<QString>{kSocialText});
}

// ---------------------------------------------------------------------------------------------
// The low-score notification

TEST_F(AlertChecks, LowScoreThresholds) {
  struct Row {
    double screenTime;
    int64_t score;
    bool posts;
  };
  // A notification needs at least 3600 s of screen time and a score below 50. The rows sit on both
  // sides of these bounds, and a NaN screen time counts as too little.
  const Row rows[] = {
      {3599.0, 20, false}, {3600.0, 49, true}, {3600.0, 50, false},
      {8000.0, 0, true},   {std::nan(""), 0, false},
  };
  for (const Row& row : rows) {
    // A mark left by an earlier row would suppress this one, because the clock does not move
    // between rows.
    store_.standard().remove(kScoreDateKey);
    RecordingNotifier notifier;
    checkLowScoreNotification(store_.standard(), dayWith({}, row.screenTime, row.score), notifier);
    drain();
    ASSERT_EQ(notifier.requests.size(), row.posts ? 1u : 0u) << row.screenTime << " " << row.score;
    if (!row.posts) {
      // A load that does not qualify leaves no mark, so a later load the same day can still
      // notify.
      EXPECT_FALSE(scoreDate().has_value());
      continue;
    }
    const NotificationRequest& r = notifier.requests[0];
    EXPECT_EQ(r.identifier, QStringLiteral("focus-score-low"));
    EXPECT_EQ(r.title, QStringLiteral("Focus score is low"));
    EXPECT_EQ(r.body, QStringLiteral("Today's focus score is %1. A short distraction-free block could turn it around.")
                          .arg(row.score));
    EXPECT_TRUE(r.sound);
    EXPECT_EQ(scoreDate(), dayStart());
  }
}

TEST_F(AlertChecks, LowScorePostsAtMostOncePerDayEvenWhenTwoLoadsCheckAtOnce) {
  RecordingNotifier notifier;
  const DailySummary low = dayWith({}, 7200.0, 30);
  checkLowScoreNotification(store_.standard(), low, notifier);
  checkLowScoreNotification(store_.standard(), low, notifier);  // before the first answer
  drain();
  EXPECT_EQ(notifier.requests.size(), 1u);
  // After the answer has been delivered the stored day alone keeps this third check silent.
  checkLowScoreNotification(store_.standard(), low, notifier);
  drain();
  EXPECT_EQ(notifier.requests.size(), 1u);

  setNow(QDateTime(QDate(2025, 3, 8), QTime(9, 0), QTimeZone("Europe/Berlin")));
  // The same low day is posted again because the stored day no longer matches the clock.
  checkLowScoreNotification(store_.standard(), low, notifier);
  drain();
  EXPECT_EQ(notifier.requests.size(), 2u);
  EXPECT_EQ(scoreDate(), dayStart());
}

TEST_F(AlertChecks, LowScoreNotAuthorisedGivesTheDayBack) {
  const double yesterday = dayStart() - 86400.0;
  for (bool immediate : {false, true}) {
    // The earlier value is either absent or yesterday. Taking the mark back means restoring
    // exactly that value, so removing the key would fail for the second case.
    for (const std::optional<double>& previous : {std::optional<double>(), std::optional<double>(yesterday)}) {
      if (previous) {
        store_.standard().set(kScoreDateKey, *previous);
      } else {
        store_.standard().remove(kScoreDateKey);
      }
      RecordingNotifier notifier;
      notifier.immediate = immediate;
      notifier.authorized = false;
      checkLowScoreNotification(store_.standard(), dayWith({}, 7200.0, 10), notifier);
      // An immediate refusal has already undone the mark by the time the call returns, so the mark
      // can be seen only with queued answers.
      if (!immediate) {
        EXPECT_EQ(scoreDate(), dayStart()) << "marked before the answer";
      }
      drain();
      EXPECT_TRUE(notifier.requests.empty());
      EXPECT_EQ(scoreDate(), previous);

      notifier.authorized = true;
      checkLowScoreNotification(store_.standard(), dayWith({}, 7200.0, 10), notifier);
      drain();
      // The retry on the same day goes through, which proves that the refused attempt did not use
      // the day up.
      EXPECT_EQ(notifier.requests.size(), 1u);
    }
  }
}

TEST_F(AlertChecks, LowScoreRejectedIsNotRetriedThatDay) {
  RecordingNotifier notifier;
  // Permission is granted but the add fails. Unlike a goal alert, whose mark is taken back after a
  // rejection, the low-score notification keeps its day and is not tried again until the next one.
  notifier.addError = QStringLiteral("rejected");
  checkLowScoreNotification(store_.standard(), dayWith({}, 7200.0, 10), notifier);
  drain();
  checkLowScoreNotification(store_.standard(), dayWith({}, 7200.0, 10), notifier);
  drain();
  EXPECT_EQ(notifier.requests.size(), 1u);
  EXPECT_EQ(scoreDate(), dayStart());
}

TEST_F(AlertChecks, LowScoreTurnedOff) {
  store_.standard().set(QStringLiteral("settings.focusScoreNotify"), false);
  RecordingNotifier notifier;
  checkLowScoreNotification(store_.standard(), dayWith({}, 7200.0, 10), notifier);
  drain();
  // The preference is read first, so turning it off prevents the question as well as the mark.
  EXPECT_EQ(notifier.queries, 0);
  EXPECT_FALSE(scoreDate().has_value());
  // Text is not a Boolean, so the preference falls back to on and the notification is posted.
  store_.standard().set(QStringLiteral("settings.focusScoreNotify"), QStringLiteral("false"));
  checkLowScoreNotification(store_.standard(), dayWith({}, 7200.0, 10), notifier);
  drain();
  EXPECT_EQ(notifier.requests.size(), 1u);
}

