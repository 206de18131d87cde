/*
 * Turns days of usage records into per-application statistics and the figures shown for them.
 * buildAppStats sums the week days into daily totals per bundle, groups the scope days' records by
 * bundle and hands each group to makeAppStats; displayedStats then filters and sorts a list of
 * those results. The detail functions take one finished entry or a list of its records. Daily
 * totals are stored and looked up under the local start of day, so dailyTotalsByBundle and
 * dailyHours must derive that key the same way.
 */
#include "core/app_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/format.h"

namespace tamsindor {

namespace {

// The local day holding an instant, remembered between calls: records come in runs of the same
// day, and finding a day's start is a time-zone computation, so most lookups cost a comparison.
class DayStarts {
 public:
  // The start of the local day holding `instant`; a non-finite instant is its own key.
  Date startOf(Date instant) {
    if (instant >= start_ && instant < end_) return start_;
    // The end comes from the calendar, not from adding 24 hours, so a day of 23 or 25 hours around
    // a clock change still gets its true bounds.
    const Date start = calendar::startOfDay(instant);
    const std::optional<Date> next = calendar::addDays(start, 1);
    // Only a proper interval that begins at or before the instant is remembered. A non-finite
    // instant has no next day (addDays gives nothing), so it is answered here and the remembered
    // day stays in place.
    if (!next || !(*next > start) || !(instant >= start)) return start;
    start_ = start;
    end_ = *next;
    return start_;
  }

 private:
  // Empty until the first lookup (start above end).
  Date start_{std::numeric_limits<double>::infinity()};
  Date end_{-std::numeric_limits<double>::infinity()};
};

// Sort keys that order every value, NaN included (it counts as the smallest).
double descendingKey(double value) { return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value; }

// The comparison of two texts by Unicode code point, on their UTF-16 units: code units of the
// surrogate range (D800-DFFF) stand for code points above FFFF, so they must sort after the units
// E000-FFFF, which plain unit order would put after them.
int codePointCompare(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t x = a.at(i).unicode();
    char16_t y = b.at(i).unicode();
    if (x == y) continue;
    // Swaps the two ranges while keeping the order inside each: E000-FFFF moves down to D800-F7FF,
    // D800-DFFF up to F800-FFFF. For example U+FF21 becomes F721 and the lead unit D83D of U+1F600
    // becomes F83D, so U+FF21 sorts first, as its code point demands.
    const auto fix = [](char16_t u) -> uint32_t {
      if (u >= 0xE000) return u - 0x800u;
      if (u >= 0xD800) return u + 0x2000u;
      return u;
    };
    return fix(x) < fix(y) ? -1 : 1;
  }
  // With no differing unit the shorter text goes first: "App" before "Apple".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool AppStats::sameFigures(const AppStats& o) const {
  // Doubles are compared exactly, so an entry with a NaN total is unequal even to itself. A field
  // added to AppStats has to be added here by hand.
  return bundleIdentifier == o.bundleIdentifier && appName == o.appName && category == o.category &&
         totalTime == o.totalTime && sessionCount == o.sessionCount && avgSessionLength == o.avgSessionLength &&
         longestSession == o.longestSession && firstSeen == o.firstSeen && lastSeen == o.lastSeen &&
         dailyTotals == o.dailyTotals;
}

QString rawValue(AppSortOrder order) {
  switch (order) {
    case AppSortOrder::totalTime:
      return QStringLiteral("Total Time");
    case AppSortOrder::sessionCount:
      return QStringLiteral("Sessions");
    case AppSortOrder::avgSession:
      return QStringLiteral("Avg Session");
    case AppSortOrder::appName:
      return QStringLiteral("Name");
  }
  return QString();
}

QHash<QString, DailyTotals> dailyTotalsByBundle(const DayList& weekDays) {
  QHash<QString, DailyTotals> totals;
  DayStarts days;
  // The map of the application met last: consecutive records are often of one application.
  const QString* lastBundle = nullptr;
  DailyTotals* lastMap = nullptr;
  for (const DailySummary& day : weekDays) {
    for (const AppUsageRecord& record : day.appUsageRecords) {
      // The hash is touched only when the bundle changes, and lastMap is taken anew at that
      // moment, so an insertion that moves the hash's values cannot leave it stale. lastBundle
      // points into the records, which stay put during the walk.
      if (lastBundle == nullptr || *lastBundle != record.bundleIdentifier) {
        lastMap = &totals[record.bundleIdentifier];
        lastBundle = &record.bundleIdentifier;
      }
      (*lastMap)[days.startOf(record.startTime)] += record.sessionDuration;
    }
  }
  return totals;
}

AppStats makeAppStats(const QString& bundleIdentifier, const QString& appName, AppCategory category,
                      const std::vector<AppUsageRecord>& sessions, double totalTime,
                      const QHash<QString, DailyTotals>& dailyTotals, Date now) {
  AppStats stats;
  stats.id = newId();
  stats.bundleIdentifier = bundleIdentifier;
  stats.appName = appName;
  stats.category = category;
  stats.totalTime = totalTime;
  stats.sessionCount = static_cast<int64_t>(sessions.size());
  // The floor of 1 avoids dividing by zero without sessions. 1800 seconds over 3 sessions give
  // 600.
  stats.avgSessionLength = totalTime / static_cast<double>(std::max<int64_t>(1, stats.sessionCount));
  const auto found = dailyTotals.constFind(bundleIdentifier);
  // A bundle without records in the week days keeps an empty map, which dailyHours reads as zero
  // hours.
  if (found != dailyTotals.cend()) stats.dailyTotals = *found;
  stats.firstSeen = now;
  stats.lastSeen = now;
  // Must come before the calls to front() below, which are undefined on an empty vector.
  if (sessions.empty()) return stats;

  // In start-time order (stable, not-a-number last), the first session is the first one with the
  // smallest start and the last one the last one with the largest; one pass finds both.
  const auto ordered = [](Date a, Date b) {
    if (std::isnan(b.secondsSinceReference)) return !std::isnan(a.secondsSinceReference);
    return a < b;
  };
  const AppUsageRecord* first = &sessions.front();
  const AppUsageRecord* last = &sessions.front();
  stats.longestSession = sessions.front().sessionDuration;
  for (const AppUsageRecord& session : sessions) {
    // The strict test keeps the earlier record on a tie, while the negated one below moves on to
    // the later. With starts 10, 5, 5, 10, first ends on the second record and last on the fourth.
    if (ordered(session.startTime, first->startTime)) first = &session;
    if (!ordered(session.startTime, last->startTime)) last = &session;
    // A NaN length gives way to the next session's, so the result is NaN only when every length
    // is.
    if (session.sessionDuration > stats.longestSession || std::isnan(stats.longestSession)) {
      stats.longestSession = session.sessionDuration;
    }
  }
  stats.firstSeen = first->startTime;
  stats.lastSeen = last->endTime;
  return stats;
}

std::vector<AppStats> buildAppStats(const DayList& scopeDays,
                                    const DayList& weekDays) {
  const QHash<QString, DailyTotals> daily = dailyTotalsByBundle(weekDays);

  struct Group {
    QString appName;
    AppCategory category;
    double total = 0.0;
    std::vector<AppUsageRecord> sessions;
  };
  QHash<QString, Group> groups;
  for (const DailySummary& day : scopeDays) {
    // Written as a negation so that a NaN screen time skips the day too. The skipped day's records
    // can still count in the daily totals, which were summed above without this test.
    if (!(day.totalScreenTime > 0)) continue;
    for (const AppUsageRecord& record : day.appUsageRecords) {
      auto it = groups.find(record.bundleIdentifier);
      if (it == groups.end())
        it = groups.insert(record.bundleIdentifier, Group{record.appName, record.category, 0.0, {}});
      it->total += record.sessionDuration;
      it->sessions.push_back(record);
    }
  }

  // Read once, so all entries of a build would share the same fallback time.
  const Date now = clock::now();
  std::vector<AppStats> result;
  result.reserve(static_cast<size_t>(groups.size()));
  for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
    result.push_back(makeAppStats(it.key(), it->appName, it->category, it->sessions, it->total, daily, now));
  }
  return result;
}

std::vector<AppStats> sortAppStats(std::vector<AppStats> stats, AppSortOrder order) {
  switch (order) {
    case AppSortOrder::totalTime:
      std::stable_sort(stats.begin(), stats.end(), [](const AppStats& a, const AppStats& b) {
        // Comparing raw NaN values would break the strict weak ordering std::stable_sort requires;
        // through the key they tie with each other and end up last.
        return descendingKey(a.totalTime) > descendingKey(b.totalTime);
      });
      break;
    case AppSortOrder::sessionCount:
      std::stable_sort(stats.begin(), stats.end(),
                       [](const AppStats& a, const AppStats& b) { return a.sessionCount > b.sessionCount; });
      break;
    case AppSortOrder::avgSession:
      std::stable_sort(stats.begin(), stats.end(), [](const AppStats& a, const AppStats& b) {
        return descendingKey(a.avgSessionLength) > descendingKey(b.avgSessionLength);
      });
      break;
    case AppSortOrder::appName: {
      // Composed once per name, not once per comparison.
      std::vector<std::pair<QString, size_t>> keys;
      keys.reserve(stats.size());
      for (size_t i = 0; i < stats.size(); ++i) {
        // Composition makes an accented letter equal to its base letter plus combining mark. The
        // index leads back to the entry after the names are sorted.
        keys.emplace_back(stats[i].appName.normalized(QString::NormalizationForm_C), i);
      }
      std::stable_sort(keys.begin(), keys.end(),
                       [](const auto& a, const auto& b) { return codePointCompare(a.first, b.first) < 0; });
      std::vector<AppStats> sorted;
      sorted.reserve(stats.size());
      // Each index occurs once in keys, so no entry is moved from twice.
      for (const auto& key : keys) sorted.push_back(std::move(stats[key.second]));
      return sorted;
    }
  }
  return stats;
}

std::vector<AppUsageRecord> sortRecordsByStartTimeUsing(std::vector<AppUsageRecord> records,
                                                        const std::function<bool(Date, Date)>& before) {
  std::stable_sort(records.begin(), records.end(), [&before](const AppUsageRecord& a, const AppUsageRecord& b) {
    const bool aNan = std::isnan(a.startTime.secondsSinceReference);
    const bool bNan = std::isnan(b.startTime.secondsSinceReference);
    // Settled before the caller's function runs, so `before` never sees a NaN; two NaN starts
    // count as equal. `before` itself must be strict, as > is and >= is not.
    if (aNan || bNan) return !aNan && bNan;
    return before(a.startTime, b.startTime);
  });
  return records;
}

bool nameMatches(const QString& name, const QString& search, const QLocale& locale) {
  if (search.isEmpty()) return true;
  return locale.toLower(name).contains(locale.toLower(search));
}

std::vector<AppStats> displayedStats(const std::vector<AppStats>& cache, std::optional<AppCategory> category,
                                     const QString& search, AppSortOrder order, const QLocale& locale) {
  std::vector<AppStats> kept;
  kept.reserve(cache.size());
  for (const AppStats& stats : cache) {
    if (category && stats.category != *category) continue;
    if (!nameMatches(stats.appName, search, locale)) continue;
    kept.push_back(stats);
  }
  // Sorting after filtering orders only the kept copies; the cache keeps its own order, which
  // decides ties.
  return sortAppStats(std::move(kept), order);
}

double totalTime(const std::vector<AppStats>& stats) {
  double sum = 0.0;
  for (const AppStats& s : stats) sum += s.totalTime;
  return sum;
}

DayList weekSummaries(const DayList& recentDays, const DailySummary& today) {
  DayList days;
  days.reserve(recentDays.size() + 1);
  for (size_t i = 0; i < recentDays.size(); ++i) {
    // A stored entry for today would count the same day twice beside the live one added below.
    if (!calendar::isToday(recentDays[i].date)) days.push_back(recentDays.shared(i));
  }
  days.push_back(today);
  return days;
}

std::vector<std::pair<Date, double>> dailyHours(const AppStats& stats, Date now) {
  std::vector<std::pair<Date, double>> hours;
  hours.reserve(7);
  for (int i = 0; i < 7; ++i) {
    // Steps in calendar days: i = 0 is six days before `now`, i = 6 its own day.
    const std::optional<Date> date = calendar::addDays(now, i - 6);
    // A day that cannot be computed is left out, so a non-finite `now` gives an empty list.
    if (!date) continue;
    const Date start = calendar::startOfDay(*date);
    const auto found = stats.dailyTotals.find(start);
    // find, unlike operator[], adds no entry for a day without use. 5400 seconds come out as 1.5
    // hours.
    const double seconds = found == stats.dailyTotals.end() ? 0.0 : found->second;
    hours.emplace_back(start, seconds / 3600.0);
  }
  return hours;
}

std::vector<AppUsageRecord> appSessions(const QString& bundleIdentifier, const DayList& days) {
  std::vector<AppUsageRecord> kept;
  for (const DailySummary& day : days) {
    for (const AppUsageRecord& record : day.appUsageRecords) {
      if (record.bundleIdentifier == bundleIdentifier) kept.push_back(record);
    }
  }
  // The reversed comparison puts the newest first, yet NaN starts still go last because the sort
  // handles them itself.
  return sortRecordsByStartTimeUsing(std::move(kept), [](Date a, Date b) { return a > b; });
}

std::array<SessionBucket, kBucketCount> sessionDistribution(const std::vector<AppUsageRecord>& sessions) {
  std::array<SessionBucket, kBucketCount> buckets = {{{QStringLiteral("< 1 min"), 0},
                                                      {QStringLiteral("1\u20135 min"), 0},
                                                      {QStringLiteral("5\u201315 min"), 0},
                                                      {QStringLiteral("15\u201330 min"), 0},
                                                      {QStringLiteral("> 30 min"), 0}}};
  for (const AppUsageRecord& session : sessions) {
    const double d = session.sessionDuration;
    // Without this, NaN would fail every comparison below and be counted as over 30 minutes.
    if (std::isnan(d)) continue;
    // Lower bounds are inclusive: exactly 60 seconds counts in the second bucket and exactly 1800
    // in the last.
    if (d < 60) {
      ++buckets[0].count;
    } else if (d < 300) {
      ++buckets[1].count;
    } else if (d < 900) {
      ++buckets[2].count;
    } else if (d < 1800) {
      ++buckets[3].count;
    } else {
      ++buckets[4].count;
    }
  }
  return buckets;
}

int64_t bucketPercent(int64_t count, int64_t total) {
  // Keeps a zero or negative total from reaching the division.
  if (total <= 0) return 0;
  return wholePercent(static_cast<double>(count), static_cast<double>(total));
}

QString shortTimeText(Date date, const QLocale& locale) {
  return locale.toString(calendar::localDateTime(date).time(), QLocale::ShortFormat);
}

std::vector<AppUsageRecord> recentSessions(const std::vector<AppUsageRecord>& sessions) {
  // The limit keeps the end iterator within the vector. Records are taken in the order given, so
  // they are the latest ones only if the caller passes them newest first, as appSessions returns
  // them.
  const size_t n = std::min(kRecentSessionLimit, sessions.size());
  return std::vector<AppUsageRecord>(sessions.begin(), sessions.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace tamsindor
