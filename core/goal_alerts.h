#pragma once
// Goal alerts and the low-score notification. After every load the data store hands today's
// summary to checkGoalAlerts and checkLowScoreNotification, which post at most one alert per
// goal and one low-score warning per day, and only when notifications are allowed.
//
// Bookkeeping in the standard defaults (the `store` each function is given):
//   "tamsindor.goalNotify.date"  double: start of the day (seconds since 1970) the marks belong to
//   "tamsindor.goalNotify.ids"   data: JSON array of upper-case UUID texts already alerted that day
//   "tamsindor.scoreNotify.date" double: start of the day the low-score notification went out
// The goal alerts and focus score notification preferences are on unless the Boolean false is
// stored.
#include <QLatin1StringView>
#include <QSet>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <vector>

#include "core/model.h"
#include "platform/notifier.h"

namespace tamsindor {
class Defaults;
}

namespace tamsindor {

inline constexpr QLatin1StringView kGoalNotifyDateKey{"tamsindor.goalNotify.date"};
inline constexpr QLatin1StringView kGoalNotifyIdsKey{"tamsindor.goalNotify.ids"};
inline constexpr QLatin1StringView kScoreNotifyDateKey{"tamsindor.scoreNotify.date"};
inline constexpr QLatin1StringView kLowScoreNotificationIdentifier{"focus-score-low"};

namespace GoalAlertEngine {

// A stored goal as the alerts read it: the category stays text and is matched at evaluation.
struct GoalInput {
  QUuid id;
  QString title;
  double targetHours = 0.0;
  QString categoryRaw;
  bool isEnabled = true;

  bool operator==(const GoalInput&) const = default;
};

// One notification to post.
struct AlertResult {
  QUuid goalID;
  QString notificationIdentifier;  // "goal-" + upper-case UUID text
  QString title;
  QString body;
  bool isLimit = false;

  bool operator==(const AlertResult&) const = default;
};

// The alerts due for `goals`, in goal order: enabled goals of a known category whose hours
// today reached the target (or limit) and whose upper-case id is not in `notified`.
std::vector<AlertResult> evaluateGoals(const std::vector<GoalInput>& goals, const DailySummary& today,
                                       const QSet<QString>& notified);

// "30m", "2h", "1h 30m": whole hours and whole minutes, never rounded up, and never a minute
// short through floating-point error (2.3 h is "2h 18m"). NaN gives "0m"; values too large
// for minutes to matter give whole hours only.
QString formatGoalHours(double hours);
// The whole minutes in `hours`, truncated toward zero but never a minute short through
// floating-point error (2.3 h is 138). NaN gives 0; values beyond the int64 range saturate.
int64_t wholeMinutes(double hours);

}  // namespace GoalAlertEngine

// Posts every alert through `notifier` when authorised, taking back the mark of each one the
// notifier rejects from `store`; when not authorised posts nothing and takes back every
// alert's mark.
void deliverAlerts(Defaults& store, bool authorized, const std::vector<GoalAlertEngine::AlertResult>& alerts,
                   Notifier& notifier);

// Removes the given goals from the marks of the day in `store`. Always does its work on the
// main thread, after the current event, whatever thread it is called from.
void unmarkNotified(Defaults& store, const std::vector<QUuid>& ids);

// The checks run after each load, on the main thread, over the goals, preferences and marks
// in `store`. `store` and `notifier` must outlive their callbacks.
void checkGoalAlerts(Defaults& store, const DailySummary& today, Notifier& notifier);
void checkLowScoreNotification(Defaults& store, const DailySummary& today, Notifier& notifier);

}  // namespace tamsindor
