#pragma once
// What the Applications section computes, without drawing anything: the statistics of every
// application over the days of a scope, their order, the rows a search and a category filter
// leave, and the figures of the detail pane (hours per day, the application's sessions, how
// long they last). Pure values in, values out; everything here runs where its caller runs.
#include <QHash>
#include <QLocale>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/date.h"
#include "core/model.h"

namespace tamsindor {

// Seconds of use per calendar day, keyed by the local midnight that starts the day.
using DailyTotals = std::map<Date, double>;

// One application's use over the days of a scope.
struct AppStats {
  // New at every build: the same application gets another id after each rebuild.
  QUuid id;
  // The key that tells applications apart (unique within one built list).
  QString bundleIdentifier;
  // Name and category of the first session met while building.
  QString appName;
  AppCategory category = AppCategory::neutral;
  double totalTime = 0.0;  // seconds
  int64_t sessionCount = 0;
  double avgSessionLength = 0.0;  // totalTime / max(1, sessionCount)
  double longestSession = 0.0;    // 0 without sessions
  // Start of the earliest session; the end of the session that starts last (not the latest end).
  // Both are the current time without sessions.
  Date firstSeen;
  Date lastSeen;
  // Per calendar day of the week days (whatever the scope), the seconds of the sessions that
  // start on it.
  DailyTotals dailyTotals;

  // Equal in everything but the id: what two builds of the same days give.
  bool sameFigures(const AppStats& other) const;
};

enum class AppSortOrder { totalTime, sessionCount, avgSession, appName };
inline constexpr std::array<AppSortOrder, 4> kAllSortOrders = {AppSortOrder::totalTime, AppSortOrder::sessionCount,
                                                               AppSortOrder::avgSession, AppSortOrder::appName};
// "Total Time", "Sessions", "Avg Session", "Name".
QString rawValue(AppSortOrder order);

// bundleIdentifier -> its daily totals, over the records of `weekDays` (every day, whatever its
// screen time).
QHash<QString, DailyTotals> dailyTotalsByBundle(const DayList& weekDays);

// One entry per application with a session in a scope day that has screen time, in no defined
// order. Sessions count wholly on the day they start.
std::vector<AppStats> buildAppStats(const DayList& scopeDays,
                                    const DayList& weekDays);

// One application's entry from its sessions and their (given, not recomputed) total; the daily
// totals are the map's entry for the bundle. `now` stands in for first and last seen without
// sessions.
AppStats makeAppStats(const QString& bundleIdentifier, const QString& appName, AppCategory category,
                      const std::vector<AppUsageRecord>& sessions, double totalTime,
                      const QHash<QString, DailyTotals>& dailyTotals, Date now);

// Stable: ties keep their incoming order. Times, sessions and averages largest first; names in
// ascending order of their code points after canonical composition (upper-case ASCII before
// lower-case, neither locale nor case folded).
std::vector<AppStats> sortAppStats(std::vector<AppStats> stats, AppSortOrder order);

// The records ordered by start time with `before` (true when the first start must come first);
// stable. A start time that is not a number goes last.
std::vector<AppUsageRecord> sortRecordsByStartTimeUsing(std::vector<AppUsageRecord> records,
                                                        const std::function<bool(Date, Date)>& before);

// Whether `name` contains `search` with case ignored under `locale`; an empty search matches.
bool nameMatches(const QString& name, const QString& search, const QLocale& locale = QLocale());

// The rows of the list: the cache filtered by category (when set), then by name, then sorted.
std::vector<AppStats> displayedStats(const std::vector<AppStats>& cache, std::optional<AppCategory> category,
                                     const QString& search, AppSortOrder order, const QLocale& locale = QLocale());

// Sum of totalTime over `stats`.
double totalTime(const std::vector<AppStats>& stats);

// The days the 7-day scope counts: the recent days without today's date, then the live `today`
// (present once, even without screen time).
DayList weekSummaries(const DayList& recentDays, const DailySummary& today);

// --- The detail pane's figures ---

// Hours of use on each of the last seven calendar days up to the day of `now`, oldest first.
std::vector<std::pair<Date, double>> dailyHours(const AppStats& stats, Date now);

// Every record of `bundleIdentifier` in `days` (walked in order), newest start first; records
// starting together keep the walk's order.
std::vector<AppUsageRecord> appSessions(const QString& bundleIdentifier, const DayList& days);

// The session-length buckets: "< 1 min", "1–5 min", "5–15 min", "15–30 min", "> 30 min".
inline constexpr int kBucketCount = 5;
struct SessionBucket {
  QString label;
  int64_t count = 0;
};
// Sessions counted by length into the five buckets; a length that is not a number falls in none.
std::array<SessionBucket, kBucketCount> sessionDistribution(const std::vector<AppUsageRecord>& sessions);
// Whole percent of `count` in `total` (0 for a total of 0).
int64_t bucketPercent(int64_t count, int64_t total);

// The time of day of `date` in the user's locale, short style ("3:05 PM").
QString shortTimeText(Date date, const QLocale& locale = QLocale());

inline constexpr size_t kRecentSessionLimit = 20;
// The first min(20, n) sessions.
std::vector<AppUsageRecord> recentSessions(const std::vector<AppUsageRecord>& sessions);

}  // namespace tamsindor
