// The pure steps of the data store's load: the days of the week, the top-application lists, the
// hour-by-day productivity heatmap and the rebuild of one stored day.
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/data_store.h"
#include "core/format.h"
#include "core/past_days.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "platform/defaults.h"

namespace tamsindor {

namespace {

constexpr double kSecondsPerHour = 3600.0;

constexpr qint64 kMillisecondsPerHour = 3'600'000;

// The instant of a date to the millisecond as the calendar takes it (fractions round down,
// clamped to about ±273,790 years): the instant whose local reading the calendar reports.
qint64 calendarMilliseconds(Date date) {
  constexpr double kMaxMilliseconds = 8.64e15;
  const double ms = std::floor(date.unixSeconds() * 1000.0);
  if (std::isnan(ms)) return 0;
  if (ms <= -kMaxMilliseconds) return static_cast<qint64>(-kMaxMilliseconds);
  if (ms >= kMaxMilliseconds) return static_cast<qint64>(kMaxMilliseconds);
  return static_cast<qint64>(ms);
}

qint64 offsetAt(qint64 ms) {
  return static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc()) * 1000;
}

// The instant (milliseconds since 1970) at which `day` shows `hour`:00 on the local clock: the
// first of the two when a clock change repeats the hour, the first instant after the change
// when it skips the hour; none when the day cannot be formed.
std::optional<qint64> localHourStart(QDate day, int hour) {
  const QTime time(hour, 0);
  // The wall-clock reading as milliseconds, as if it were UTC; an instant whose offset is o
  // seconds shows it at naive - o * 1000.
  const qint64 naive = QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
  const auto wallClock = [](qint64 ms) { return ms + offsetAt(ms); };
  // Every instant that shows this reading lies within 14 hours of it, so the offsets in force
  // 15 hours either side are those before and after any clock change that matters here.
  constexpr qint64 kSpan = 15LL * 3600 * 1000;
  const qint64 before = offsetAt(naive - kSpan);
  const qint64 after = offsetAt(naive + kSpan);

  const QDateTime built(day, time, Qt::LocalTime);
  if (built.isValid() && wallClock(built.toMSecsSinceEpoch()) == naive) {
    qint64 first = built.toMSecsSinceEpoch();
    for (const qint64 offset : {before, after}) {
      const qint64 candidate = naive - offset;
      if (candidate < first && wallClock(candidate) == naive) first = candidate;
    }
    return first;
  }

  // Skipped: find the clock change itself, the first instant whose reading is not before this
  // one. The reading only grows between these bounds, so a binary search finds it.
  qint64 lo = naive - std::max(before, after);
  qint64 hi = naive - std::min(before, after);
  if (!day.isValid() || !(wallClock(lo) < naive && wallClock(hi) > naive)) return std::nullopt;
  while (hi - lo > 1) {
    const qint64 mid = lo + (hi - lo) / 2;
    if (wallClock(mid) >= naive) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

// The hour slots of one local day, worked out once for all the records that start on it.
struct DayHours {
  QDate day;
  // Where each clock hour's slot starts (localHourStart); none when it cannot be formed.
  std::array<std::optional<Date>, 24> slotStarts;
  // A day without a clock change: its 24 slots are whole hours end to end from its midnight,
  // under one UTC offset, so an instant in [firstMs, endMs) lies on this day, in hour
  // (instant - firstMs) / 1 h. On any other day every reading comes from the local clock.
  bool regular = false;
  qint64 firstMs = 0;
  qint64 endMs = 0;

  // A day the calendar knows to run 24 hours from `startMs` under one offset.
  DayHours(QDate date, qint64 startMs) : day(date), regular(true), firstMs(startMs), endMs(startMs + 24 * kMillisecondsPerHour) {
    for (int hour = 0; hour < 24; ++hour) {
      slotStarts[static_cast<size_t>(hour)] =
          Date::fromUnixSeconds(static_cast<double>(startMs + hour * kMillisecondsPerHour) / 1000.0);
    }
  }

  explicit DayHours(QDate date) : day(date) {
    std::array<std::optional<qint64>, 25> bounds;
    for (int hour = 0; hour < 24; ++hour) {
      bounds[static_cast<size_t>(hour)] = localHourStart(day, hour);
      if (const auto& ms = bounds[static_cast<size_t>(hour)]) {
        slotStarts[static_cast<size_t>(hour)] = Date::fromUnixSeconds(static_cast<double>(*ms) / 1000.0);
      }
    }
    bounds[24] = localHourStart(day.addDays(1), 0);
    for (size_t i = 0; i < bounds.size(); ++i) {
      if (!bounds[i] || (i > 0 && *bounds[i] - *bounds[i - 1] != kMillisecondsPerHour)) return;
    }
    firstMs = *bounds[0];
    endMs = *bounds[24];
    const qint64 midnightReading = QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 offset = offsetAt(firstMs);
    regular = firstMs + offset == midnightReading && offsetAt(endMs - 1) == offset;
  }

  // The clock hour of an instant in [firstMs, endMs) of a regular day.
  int hourOf(qint64 ms) const { return static_cast<int>((ms - firstMs) / kMillisecondsPerHour); }
  bool holds(qint64 ms) const { return regular && ms >= firstMs && ms < endMs; }
};

}  // namespace

std::vector<double> hourlyHeatmapRow(const DailySummary& summary) {
  std::vector<double> row(24, 0.0);
  // The days the records start on (nearly always one); a deque keeps references stable.
  std::deque<DayHours> days;
  const DayHours* lastDay = nullptr;
  const auto hoursOfDay = [&days](QDate day, std::optional<qint64> regularStart) -> const DayHours& {
    for (const DayHours& known : days) {
      if (known.day == day) return known;
    }
    return regularStart ? days.emplace_back(day, *regularStart) : days.emplace_back(day);
  };

  for (const AppUsageRecord& record : summary.appUsageRecords) {
    if (record.category != AppCategory::productive) continue;
    // The local readings, from the day's slots when they tell them exactly, else from the
    // local clock.
    const qint64 startMs = calendarMilliseconds(record.startTime);
    int startHour = 0;
    if (lastDay != nullptr && lastDay->holds(startMs)) {
      startHour = lastDay->hourOf(startMs);
    } else if (const auto regular = calendar::regularDay(record.startTime)) {
      lastDay = &hoursOfDay(regular->first, regular->second);
      startHour = static_cast<int>((startMs - regular->second) / kMillisecondsPerHour);
    } else {
      const QDateTime start = calendar::localDateTime(record.startTime);
      startHour = start.time().hour();
      lastDay = &hoursOfDay(start.date(), std::nullopt);
    }
    const DayHours& day = *lastDay;
    // The part of a session after midnight is not carried into the next day.
    int endHour = 23;
    const qint64 endMs = calendarMilliseconds(record.endTime);
    if (day.holds(endMs)) {
      endHour = day.hourOf(endMs);
    } else {
      const QDateTime end = calendar::localDateTime(record.endTime);
      if (end.date() == day.day) endHour = end.time().hour();
    }
    if (startHour < 0 || endHour > 23 || endHour < startHour) continue;
    for (int hour = startHour; hour <= endHour; ++hour) {
      const std::optional<Date>& slotStart = day.slotStarts[static_cast<size_t>(hour)];
      if (!slotStart) continue;
      const Date slotEnd = *slotStart + kSecondsPerHour;
      const Date from = std::max(*slotStart, record.startTime);
      const Date to = std::min(slotEnd, record.endTime);
      const double overlap = to - from;
      if (overlap > 0.0) row[static_cast<size_t>(hour)] += overlap / kSecondsPerHour;
    }
  }
  for (double& cell : row) cell = std::min(cell, 1.0);
  return row;
}

std::vector<Date> weekDates(Date date, Defaults& store) {
  const Date start = startOfWeek(date, store);
  std::vector<Date> dates;
  dates.reserve(7);
  for (int offset = 0; offset < 7; ++offset) {
    // Whole calendar days, so a week with a clock change still starts each day at midnight.
    dates.push_back(calendar::addDays(start, offset).value_or(start));
  }
  return dates;
}

void sortBySecondsDescending(std::vector<AppSeconds>& pairs) {
  // A value that is not a number sorts last, which keeps the ordering well defined.
  const auto key = [](double seconds) {
    return std::isnan(seconds) ? -std::numeric_limits<double>::infinity() : seconds;
  };
  std::stable_sort(pairs.begin(), pairs.end(),
                   [&key](const AppSeconds& a, const AppSeconds& b) { return key(a.second) > key(b.second); });
}

std::vector<AppSeconds> DataStore::topApps(const std::vector<AppUsageRecord>& records,
                                           const std::vector<AppCategory>& categories) {
  std::vector<AppSeconds> totals;  // in order of first appearance
  QHash<QString, size_t> indexByName;
  for (const AppUsageRecord& record : records) {
    if (std::find(categories.begin(), categories.end(), record.category) == categories.end()) continue;
    auto found = indexByName.constFind(record.appName);
    if (found == indexByName.constEnd()) {
      indexByName.insert(record.appName, totals.size());
      totals.emplace_back(record.appName, record.sessionDuration);
    } else {
      totals[*found].second += record.sessionDuration;
    }
  }
  sortBySecondsDescending(totals);
  return totals;
}

std::vector<std::vector<double>> DataStore::hourlyHeatmap(const DailySummary& today,
                                                          const DayList& recent, Defaults& store) {
  return hourlyHeatmap(today, recent, weekDates(clock::now(), store));
}

std::vector<std::vector<double>> DataStore::hourlyHeatmap(const DailySummary& today,
                                                          const DayList& recent,
                                                          const std::vector<Date>& week) {
  return hourlyHeatmap(today, recent, week, {});
}

std::vector<std::vector<double>> DataStore::hourlyHeatmap(const DailySummary& today, const DayList& recent,
                                                          const std::vector<Date>& week, const KeptRows& kept) {
  // Day start -> summary; a later entry of the same day replaces an earlier one.
  std::vector<std::pair<Date, const DailySummary*>> byDay;
  const auto put = [&byDay](const DailySummary& summary) {
    const Date day = calendar::startOfDay(summary.date);
    for (auto& entry : byDay) {
      if (entry.first == day) {
        entry.second = &summary;
        return;
      }
    }
    byDay.emplace_back(day, &summary);
  };
  for (const DailySummary& entry : recent) put(entry);
  // The live summary replaces today's stored copy.
  if (today.hasData()) put(today);

  std::vector<std::vector<double>> rows;
  rows.reserve(week.size());
  for (const Date date : week) {
    const Date day = calendar::startOfDay(date);
    const auto found = std::find_if(byDay.begin(), byDay.end(), [day](const auto& entry) { return entry.first == day; });
    if (found == byDay.end()) {
      rows.emplace_back(24, 0.0);
      continue;
    }
    const DailySummary* summary = found->second;
    const auto row = std::find_if(kept.begin(), kept.end(), [summary](const auto& entry) { return entry.first == summary; });
    rows.push_back(row != kept.end() ? row->second : hourlyHeatmapRow(*summary));
  }
  return rows;
}

namespace {

// The day's record list, decoded; none when it is missing or does not decode.
std::optional<std::vector<AppUsageRecord>> storedRecordList(const Defaults& standard, Date date) {
  const std::optional<QByteArray> data = standard.dataValue(calendar::trackerDayKey(date));
  if (!data) return std::nullopt;
  // Rebuilt past days stay cached: their records share one copy of each text.
  return codec::decodeRecordsSharingTexts(*data);
}

// A day's records re-filed with the current category rules and summed up again.
DailySummary rebuiltFrom(Defaults& standard, const std::vector<AppUsageRecord>& records, Date date,
                         FocusScoreBreakdown* scoreParts) {
  const std::vector<AppUsageRecord> refiled = Categorizer::recategorize(records, standard);
  if (scoreParts != nullptr) return SummaryBuilder::buildDailySummary(refiled, date, standard, *scoreParts);
  return SummaryBuilder::buildDailySummary(refiled, date, standard);
}

// A summary lost (removed, or never written when its store failed) while the day's records
// survived: the day is built from the records instead. Rebuilding it again reads the same
// records and gives the same day, so this is also what summaryForPastDay() makes of it.
std::optional<DailySummary> summaryFromRecordList(Defaults& standard, Date date, FocusScoreBreakdown* scoreParts) {
  const std::optional<std::vector<AppUsageRecord>> records = storedRecordList(standard, date);
  if (!records || records->empty()) return std::nullopt;
  return rebuiltFrom(standard, *records, calendar::startOfDay(date), scoreParts);
}

}  // namespace

DailySummary DataStore::summaryForPastDay(Defaults& standard, const DailySummary& stored) {
  if (!stored.hasData()) return stored;
  // A missing or unreadable record list falls back to the records kept in the summary.
  const std::optional<std::vector<AppUsageRecord>> records = storedRecordList(standard, stored.date);
  return rebuiltFrom(standard, records ? *records : stored.appUsageRecords, stored.date, nullptr);
}

std::optional<DailySummary> DataStore::storedDaySummary(const Stores& stores, Date date) {
  if (std::optional<DailySummary> summary = SharedStore::loadDailySummary(stores.suite(), date)) return summary;
  return summaryFromRecordList(stores.standard(), date, nullptr);
}

std::optional<DailySummary> DataStore::pastDaySummary(PastDays& pastDays, Date date, FocusScoreBreakdown* scoreParts) {
  PastDay day = pastDays.read(date);
  if (!day.exists()) return std::nullopt;
  if (scoreParts != nullptr && day.parts) *scoreParts = *day.parts;
  return std::move(day.summary);
}

}  // namespace tamsindor
