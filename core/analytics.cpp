// The focus score engine, switch chains and per-application switch statistics. Every function
// here is pure (the day streaks read the calendar and the clock) and may run on any thread.
#include "core/analytics.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/records.h"

namespace tamsindor {

namespace {

// Sessions closer than this are a switch; further apart (locked, idle) they are not.
constexpr double kSwitchGapSeconds = 30.0;
// Productive sessions at most this far apart belong to one focus streak.
constexpr double kStreakGapSeconds = 300.0;
constexpr int64_t kGoodDayScore = 70;
constexpr double kChainCostPerDisruption = 2.3;
constexpr double kChainCostLimit = 23.0;

int64_t deepWorkPoints(double productiveSeconds) {
  return std::min<int64_t>(30, wholePart(productiveSeconds / 3600.0 / 6.0 * 30.0));
}

// The first five disruptive switches are free; each further one costs 1.5 points.
int64_t contextSwitchPoints(int64_t disruptive) {
  const int64_t beyondFree = disruptive > 5 ? disruptive - 5 : 0;
  const int64_t penalty = roundHalfAway(static_cast<double>(beyondFree) * 1.5);
  return penalty >= 25 ? 0 : 25 - penalty;
}

int64_t distractionPoints(double distractingSeconds, double totalSeconds) {
  return wholePart((1.0 - distractingSeconds / totalSeconds) * 25.0);
}

int64_t streakPoints(double streakSeconds) {
  return std::min<int64_t>(20, wholePart(streakSeconds / 3600.0 * 0.5 * 20.0));
}

}  // namespace

std::vector<ContextSwitchEvent> contextSwitchEvents(const std::vector<AppUsageRecord>& records) {
  // Records in time order (as a day's nearly always are) are read where they are.
  std::vector<AppUsageRecord> sortedCopy;
  if (!isSortedByStartTime(records)) {
    sortedCopy = records;
    sortRecordsByStartTime(sortedCopy);
  }
  const std::vector<AppUsageRecord>& sorted = sortedCopy.empty() ? records : sortedCopy;

  std::vector<ContextSwitchEvent> events;
  events.reserve(sorted.empty() ? 0 : sorted.size() - 1);
  for (size_t i = 1; i < sorted.size(); ++i) {
    const AppUsageRecord& previous = sorted[i - 1];
    const AppUsageRecord& current = sorted[i];
    const double gap = current.startTime - previous.endTime;
    if (!(gap < kSwitchGapSeconds)) continue;
    ContextSwitchEvent event;
    event.id = newId();
    event.fromApp = previous.appName;
    event.fromBundleID = previous.bundleIdentifier;
    event.toApp = current.appName;
    event.toBundleID = current.bundleIdentifier;
    event.fromCategory = previous.category;
    event.toCategory = current.category;
    event.timestamp = current.startTime;
    event.timeSinceLastSwitch = gap;
    events.push_back(std::move(event));
  }
  return events;
}

namespace {

// The instants of the disruptive switches, sorted, so that each gap between productive sessions
// is one binary search instead of a pass over every switch. An instant that is not a number
// lies in no interval, so it is left out (and cannot upset the ordering).
void sortDisruptions(std::vector<double>& disruptions) {
  std::erase_if(disruptions, [](double t) { return std::isnan(t); });
  std::sort(disruptions.begin(), disruptions.end());
}

// The longest streak of productive sessions that no disruptive switch (of `disruptions`, as
// sortDisruptions() leaves them) breaks.
double longestStreak(const std::vector<AppUsageRecord>& records, const std::vector<double>& disruptions) {
  // Only the times of the productive sessions matter: those are gathered (not whole records)
  // and put in order the way sortRecordsByStartTime orders records.
  struct Span {
    Date startTime;
    Date endTime;
    double sessionDuration;
  };
  std::vector<Span> productive;
  for (const AppUsageRecord& record : records) {
    if (record.category == AppCategory::productive) {
      productive.push_back({record.startTime, record.endTime, record.sessionDuration});
    }
  }
  if (productive.empty()) return 0.0;
  sortByStartTime(productive);

  // Whether a disruptive switch lies in [from, to).
  const auto disruptedBetween = [&disruptions](Date from, Date to) {
    const double lo = from.secondsSinceReference;
    const auto it = std::lower_bound(disruptions.begin(), disruptions.end(), lo);
    return it != disruptions.end() && *it >= lo && *it < to.secondsSinceReference;
  };

  double best = productive.front().sessionDuration;
  Date streakStart = productive.front().startTime;
  Date streakEnd = productive.front().endTime;
  for (size_t i = 1; i < productive.size(); ++i) {
    const Span& record = productive[i];
    bool breaks = disruptedBetween(streakEnd, record.startTime);
    if (!breaks) {
      if (record.startTime - streakEnd <= kStreakGapSeconds) {
        if (record.endTime > streakEnd) streakEnd = record.endTime;
      } else {
        breaks = true;
      }
    }
    if (breaks) {
      best = std::max(best, streakEnd - streakStart);
      streakStart = record.startTime;
      streakEnd = record.endTime;
    }
  }
  return std::max(best, streakEnd - streakStart);
}

// The parts of a day of `records` with `disruptive` disruptive switches and its longest streak.
FocusScoreBreakdown partsOf(const std::vector<AppUsageRecord>& records, int64_t disruptive, double streak) {
  double total = 0.0;
  double distracting = 0.0;
  double productive = 0.0;
  for (const AppUsageRecord& record : records) {
    total += record.sessionDuration;
    if (isDistracting(record.category)) distracting += record.sessionDuration;
    if (record.category == AppCategory::productive) productive += record.sessionDuration;
  }
  if (!(total > 0.0)) return {};

  FocusScoreBreakdown parts;
  parts.deepWorkScore = deepWorkPoints(productive);
  parts.contextSwitchScore = contextSwitchPoints(disruptive);
  parts.distractionScore = distractionPoints(distracting, total);
  parts.streakScore = streakPoints(streak);
  return parts;
}

std::vector<double> disruptionsOf(const std::vector<ContextSwitchEvent>& events) {
  std::vector<double> disruptions;
  for (const ContextSwitchEvent& event : events) {
    if (event.isDisruptive()) disruptions.push_back(event.timestamp.secondsSinceReference);
  }
  return disruptions;
}

}  // namespace

double computeLongestFocusStreak(const std::vector<AppUsageRecord>& records,
                                 const std::vector<ContextSwitchEvent>& events) {
  std::vector<double> disruptions = disruptionsOf(events);
  sortDisruptions(disruptions);
  return longestStreak(records, disruptions);
}

FocusScoreBreakdown focusScoreParts(const std::vector<AppUsageRecord>& records,
                                    const std::vector<ContextSwitchEvent>& events) {
  std::vector<double> disruptions = disruptionsOf(events);
  const auto disruptive = static_cast<int64_t>(disruptions.size());
  sortDisruptions(disruptions);
  return partsOf(records, disruptive, longestStreak(records, disruptions));
}

DayScore scoreDay(const std::vector<AppUsageRecord>& records) {
  std::vector<double> disruptions;
  if (isSortedByStartTime(records)) {
    // The switches contextSwitchEvents() finds, read off the records where they lie: only the
    // instants of the disruptive ones matter here.
    for (size_t i = 1; i < records.size(); ++i) {
      const AppUsageRecord& current = records[i];
      if (!(current.startTime - records[i - 1].endTime < kSwitchGapSeconds)) continue;
      if (isDistracting(current.category)) disruptions.push_back(current.startTime.secondsSinceReference);
    }
  } else {
    disruptions = disruptionsOf(contextSwitchEvents(records));
  }
  const auto disruptive = static_cast<int64_t>(disruptions.size());
  sortDisruptions(disruptions);
  DayScore score;
  score.longestFocusStreak = longestStreak(records, disruptions);
  score.parts = partsOf(records, disruptive, score.longestFocusStreak);
  return score;
}

FocusScoreBreakdown breakdownFromSummary(const DailySummary& summary) {
  const double total = summary.totalScreenTime;
  if (!(total > 0.0)) return {};

  FocusScoreBreakdown parts;
  parts.deepWorkScore = deepWorkPoints(summary.productiveTime);
  // Without the records, a quarter of all switches is taken as disruptive.
  parts.contextSwitchScore = contextSwitchPoints(summary.contextSwitches / 4);
  parts.distractionScore = distractionPoints(summary.distractingTime, total);
  parts.streakScore = streakPoints(summary.longestFocusStreak);
  return parts;
}

FocusStreaks computeFocusStreaks(const std::vector<FocusScoreHistory>& history) {
  bool hasLastDay = false;
  Date lastDay;
  int64_t run = 0;
  int64_t best = 0;
  for (const FocusScoreHistory& entry : history) {
    const Date day = calendar::startOfDay(entry.date);
    if (entry.score >= kGoodDayScore) {
      bool follows = false;
      if (hasLastDay) {
        const std::optional<Date> next = calendar::addDays(lastDay, 1);
        follows = next && calendar::startOfDay(*next) == day;
      }
      run = follows ? run + 1 : 1;
      hasLastDay = true;
      lastDay = day;
      best = std::max(best, run);
    } else if (!calendar::isToday(entry.date)) {
      hasLastDay = false;
      run = 0;
    }
    // A low score today changes nothing yet: the day is not over.
  }

  const Date today = calendar::startOfDay(clock::now());
  const Date yesterday = calendar::addDays(today, -1).value_or(today);
  FocusStreaks streaks;
  streaks.current = (hasLastDay && lastDay >= yesterday) ? run : 0;
  streaks.best = best;
  return streaks;
}

namespace {

// The chains of `events`, copied into them from a list the caller keeps, or moved from one it
// gives up.
template <typename Events>
std::vector<SwitchChain> chainsOf(Events&& events, double window) {
  std::vector<SwitchChain> chains;
  if (events.empty()) return chains;

  // A burst is the events from `first` up to `end`; only those that make a chain are taken.
  const auto close = [&chains, &events](size_t first, size_t end) {
    if (end - first < 2) return;  // a single switch is never a chain
    const auto begin = events.begin() + static_cast<std::ptrdiff_t>(first);
    const auto stop = events.begin() + static_cast<std::ptrdiff_t>(end);
    if (std::none_of(begin, stop, [](const ContextSwitchEvent& event) { return event.isDisruptive(); })) return;
    std::vector<ContextSwitchEvent> burst;
    if constexpr (std::is_const_v<std::remove_reference_t<Events>>) {
      burst.assign(begin, stop);
    } else {
      // Only the texts leave a moved event: the instants the loop below still compares stay.
      burst.assign(std::make_move_iterator(begin), std::make_move_iterator(stop));
    }
    if (std::optional<SwitchChain> chain = buildSwitchChain(std::move(burst))) chains.push_back(std::move(*chain));
  };

  size_t first = 0;
  for (size_t i = 1; i < events.size(); ++i) {
    // Neighbours are compared, not the burst's first event, so a burst can outgrow the window.
    if (!(events[i].timestamp - events[i - 1].timestamp <= window)) {
      close(first, i);
      first = i;
    }
  }
  close(first, events.size());
  return chains;
}

}  // namespace

std::vector<SwitchChain> groupSwitchChains(const std::vector<ContextSwitchEvent>& events, double window) {
  return chainsOf(events, window);
}

std::vector<SwitchChain> groupSwitchChains(std::vector<ContextSwitchEvent>&& events, double window) {
  return chainsOf(events, window);
}

std::optional<SwitchChain> buildSwitchChain(std::vector<ContextSwitchEvent> events) {
  double cost = 0.0;
  bool disrupted = false;
  for (const ContextSwitchEvent& event : events) {
    if (!event.isDisruptive()) continue;
    disrupted = true;
    cost += kChainCostPerDisruption;
  }
  if (!disrupted) return std::nullopt;

  SwitchChain chain;
  chain.id = newId();
  chain.startTime = events.front().timestamp;
  chain.totalDuration = events.back().timestamp - events.front().timestamp;
  chain.estimatedCostMinutes = std::min(cost, kChainCostLimit);
  chain.events = std::move(events);
  return chain;
}

std::vector<AppSwitchStats> appSwitchStats(const std::vector<AppUsageRecord>& records,
                                           const std::vector<ContextSwitchEvent>& events) {
  std::vector<AppSwitchStats> stats;
  if (records.empty()) return stats;

  // Applications are told apart by name alone; groups are kept in order of first appearance.
  struct Group {
    QString appName;
    AppCategory category;
    double totalSeconds = 0.0;
    int64_t count = 0;
    // The switches to and from it.
    int64_t to = 0;
    int64_t from = 0;
    int64_t disruptions = 0;
  };
  std::vector<Group> groups;
  QHash<QString, size_t> indexByName;
  constexpr size_t kNoGroup = std::numeric_limits<size_t>::max();
  const auto find = [&](const QString& name, bool add, AppCategory category) -> size_t {
    if (const auto found = indexByName.constFind(name); found != indexByName.constEnd()) return *found;
    if (!add) return kNoGroup;
    indexByName.insert(name, groups.size());
    groups.push_back({name, category});
    return groups.size() - 1;
  };
  for (const AppUsageRecord& record : records) {
    Group& group = groups[find(record.appName, true, record.category)];
    group.totalSeconds += record.sessionDuration;
    ++group.count;
  }
  // Switches to or from a name no record has count for nobody.
  for (const ContextSwitchEvent& event : events) {
    if (const size_t to = find(event.toApp, false, {}); to != kNoGroup) {
      ++groups[to].to;
      if (event.isDisruptive()) ++groups[to].disruptions;
    }
    if (const size_t from = find(event.fromApp, false, {}); from != kNoGroup) ++groups[from].from;
  }

  for (const Group& group : groups) {
    if (group.to < 1) continue;  // never switched to today, e.g. the application in use since morning
    AppSwitchStats entry;
    entry.id = newId();
    entry.appName = group.appName;
    entry.category = group.category;
    entry.totalSwitchesTo = group.to;
    entry.totalSwitchesFrom = group.from;
    entry.avgSessionLength = group.totalSeconds / static_cast<double>(group.count);
    entry.disruptionCount = group.disruptions;
    stats.push_back(std::move(entry));
  }
  std::stable_sort(stats.begin(), stats.end(), [](const AppSwitchStats& a, const AppSwitchStats& b) {
    return a.disruptionCount > b.disruptionCount;
  });
  return stats;
}

}  // namespace tamsindor
