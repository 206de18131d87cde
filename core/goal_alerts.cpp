#include "core/goal_alerts.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/codec_alerts.h"
#include "core/format.h"
#include "core/goals.h"
#include "core/preferences.h"
#include "platform/defaults.h"
#include "platform/main_thread.h"

namespace tamsindor {

namespace {

// The day start stored under `key`; 0 when absent, of another type or not a finite number,
// so that a damaged mark is replaced by the next check instead of blocking every later day.
double storedDayStart(const Defaults& defaults, QLatin1StringView key) {
  const std::optional<double> value = defaults.numberValue(QString(key));
  return value && std::isfinite(*value) ? *value : 0.0;
}

double currentDayStart() { return calendar::startOfDay(clock::now()).unixSeconds(); }

// The ids alerted today; an unreadable list counts as none (the marks only keep alerts to
// once a day, and the next check writes a readable list back).
QSet<QString> readNotified(const Defaults& defaults) {
  const std::optional<QByteArray> data = defaults.dataValue(QString(kGoalNotifyIdsKey));
  if (!data) return {};
  return codec::decodeNotifiedIds(*data).value_or(QSet<QString>{});
}

// Dropped unrun when `context` is gone by then.
void onMainThreadLater(QObject* context, std::function<void()> f) {
  if (QCoreApplication::instance() == nullptr) {
    f();
    return;
  }
  postToMainThread(context, std::move(f));
}

}  // namespace

namespace GoalAlertEngine {

std::vector<AlertResult> evaluateGoals(const std::vector<GoalInput>& goals, const DailySummary& today,
                                       const QSet<QString>& notified) {
  std::vector<AlertResult> alerts;
  for (const GoalInput& goal : goals) {
    if (!goal.isEnabled) continue;
    const std::optional<AppCategory> category = appCategoryFromRaw(goal.categoryRaw);
    if (!category) continue;
    double seconds = 0.0;
    for (const AppUsageRecord& record : today.appUsageRecords) {
      if (record.category == *category) seconds += record.sessionDuration;
    }
    const double hours = seconds / 3600.0;
    if (!(hours >= goal.targetHours)) continue;
    const QString idText = uuidText(goal.id);
    if (notified.contains(idText)) continue;

    const QString word = rawValue(*category).toLower();
    AlertResult alert;
    alert.goalID = goal.id;
    alert.notificationIdentifier = QStringLiteral("goal-") + idText;
    alert.isLimit = isDistracting(*category);
    if (alert.isLimit) {
      // A limit reports the hours actually used; a target reports the target.
      alert.title = QStringLiteral("Limit reached: ") + goal.title;
      alert.body = QStringLiteral("You've used ") + formatGoalHours(hours) + QStringLiteral(" on ") + word +
                   QStringLiteral(" apps today. Time to step away.");
    } else {
      alert.title = QStringLiteral("Goal achieved: ") + goal.title + QStringLiteral("!");
      alert.body = QStringLiteral("You hit ") + formatGoalHours(goal.targetHours) + QStringLiteral(" of ") + word +
                   QStringLiteral(" time today. Great work!");
    }
    alerts.push_back(std::move(alert));
  }
  return alerts;
}

QString formatGoalHours(double hours) {
  if (std::isnan(hours)) return QStringLiteral("0m");
  int64_t whole = 0;
  int64_t minutes = 0;
  // From 2^52 on a double holds no fraction, so there are no minutes; the whole part
  // saturates for infinities and values beyond 64 bits.
  constexpr double kNoFraction = 4503599627370496.0;  // 2^52
  if (std::abs(hours) >= kNoFraction) {
    whole = wholePart(hours);
  } else {
    const int64_t totalMinutes = wholeMinutes(hours);  // |hours * 60| < 2^58
    whole = totalMinutes / 60;
    minutes = totalMinutes % 60;
  }
  if (whole < 1) return QString::number(minutes) + QStringLiteral("m");
  if (minutes < 1) return QString::number(whole) + QStringLiteral("h");
  return QString::number(whole) + QStringLiteral("h ") + QString::number(minutes) + QStringLiteral("m");
}

int64_t wholeMinutes(double hours) {
  if (!std::isfinite(hours)) return wholePart(hours);
  // Hours are seldom exact in binary (8,280 s is 2.29999... h), so the product with 60 can
  // land a hair below a whole number of minutes. A value within a tiny distance of a whole
  // minute is that minute; anything else is truncated toward zero as usual.
  double total = hours * 60.0;
  const double nearest = std::round(total);
  const double tolerance = std::max(1e-9, std::abs(total) * 1e-12);
  if (std::abs(total - nearest) <= tolerance) total = nearest;
  return wholePart(total);
}

}  // namespace GoalAlertEngine

void deliverAlerts(Defaults& store, bool authorized, const std::vector<GoalAlertEngine::AlertResult>& alerts,
                   Notifier& notifier) {
  if (!authorized) {
    std::vector<QUuid> ids;
    ids.reserve(alerts.size());
    for (const GoalAlertEngine::AlertResult& alert : alerts) ids.push_back(alert.goalID);
    unmarkNotified(store, ids);
    return;
  }
  for (const GoalAlertEngine::AlertResult& alert : alerts) {
    NotificationRequest request;
    request.identifier = alert.notificationIdentifier;
    request.title = alert.title;
    request.body = alert.body;
    request.sound = true;
    const QUuid goalID = alert.goalID;
    notifier.add(request, [&store, goalID](std::optional<QString> error) {
      if (error) unmarkNotified(store, {goalID});
    });
  }
}

void unmarkNotified(Defaults& defaults, const std::vector<QUuid>& ids) {
  if (ids.empty()) return;
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(ids.size()));
  for (const QUuid& id : ids) texts.push_back(uuidText(id));
  // Every change of the marks after a check has stored them happens on the main thread, after
  // that check: marks are never taken back before they were set.
  onMainThreadLater(&defaults, [&defaults, texts] {
    QSet<QString> notified = readNotified(defaults);
    bool changed = false;
    for (const QString& text : texts) changed = notified.remove(text) || changed;
    if (changed) defaults.set(QString(kGoalNotifyIdsKey), codec::encodeNotifiedIds(notified));
  });
}

void checkGoalAlerts(Defaults& defaults, const DailySummary& today, Notifier& notifier) {
  if (!Preferences(defaults).goalAlerts()) return;
  const std::optional<QByteArray> data = defaults.dataValue(QString(kGoalsKey));
  if (!data) return;
  const std::optional<std::vector<GoalAlertEngine::GoalInput>> goals = codec::decodeGoalInputs(*data);
  if (!goals) return;

  // The first check of a new day forgets the marks of earlier days.
  const double dayStart = currentDayStart();
  if (dayStart > storedDayStart(defaults, kGoalNotifyDateKey)) {
    defaults.remove(QString(kGoalNotifyIdsKey));
    defaults.set(QString(kGoalNotifyDateKey), dayStart);
  }

  QSet<QString> notified = readNotified(defaults);
  std::vector<GoalAlertEngine::AlertResult> alerts = GoalAlertEngine::evaluateGoals(*goals, today, notified);
  if (alerts.empty()) return;
  // Marks that would only be taken back again (see checkLowScoreNotification).
  if (notifier.knownUnauthorized()) return;

  // Mark before delivery is known, so that a second check before the answer comes does not
  // post the same alerts again; deliverAlerts takes back what could not be posted.
  for (const GoalAlertEngine::AlertResult& alert : alerts) notified.insert(uuidText(alert.goalID));
  defaults.set(QString(kGoalNotifyIdsKey), codec::encodeNotifiedIds(notified));

  notifier.queryAuthorization([&defaults, alerts = std::move(alerts), &notifier](bool authorized) {
    deliverAlerts(defaults, authorized, alerts, notifier);
  });
}

void checkLowScoreNotification(Defaults& defaults, const DailySummary& today, Notifier& notifier) {
  if (!Preferences(defaults).focusScoreNotify()) return;
  if (!(today.totalScreenTime >= 3600.0) || today.focusScore > 49) return;

  const QString key(kScoreNotifyDateKey);
  const double dayStart = currentDayStart();
  if (!(dayStart > storedDayStart(defaults, kScoreNotifyDateKey))) return;
  // The mark below would only be given back: a desktop without notifications would pay two
  // durable writes and a bus call at every load.
  if (notifier.knownUnauthorized()) return;

  // Record the day now, on the main thread, so that a second load checking before the answer
  // comes finds the day taken and posts nothing; give it back when posting is not allowed.
  const std::optional<Defaults::Value> previous = defaults.value(key);
  defaults.set(key, dayStart);

  const int64_t score = today.focusScore;
  notifier.queryAuthorization([&defaults, &notifier, key, previous, dayStart, score](bool authorized) {
    if (!authorized) {
      Defaults& store = defaults;
      // Only our own mark is given back: a later check may have moved it on since.
      const std::optional<double> current = store.doubleValue(key);
      if (current && *current == dayStart) {
        if (previous) {
          store.set(key, *previous);
        } else {
          store.remove(key);
        }
      }
      return;
    }
    NotificationRequest request;
    request.identifier = QString(kLowScoreNotificationIdentifier);
    request.title = QStringLiteral("Focus score is low");
    request.body = QStringLiteral("Today's focus score is ") + QString::number(score) +
                   QStringLiteral(". A short distraction-free block could turn it around.");
    request.sound = true;
    notifier.add(request, {});
  });
}

}  // namespace tamsindor
