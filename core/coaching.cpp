// Coaching tips: a handful of fixed rules over today's summary and the recent days. Pure
// functions; the texts are fixed English with the user's own numbers in them.
#include "core/coaching.h"

#include <QHash>
#include <algorithm>
#include <array>

#include "core/calendar.h"
#include "core/format.h"

namespace tamsindor {

namespace {

// The first and last limits must be exceeded, the middle two only reached: exactly 900 seconds
// gives no distraction tip, while exactly 31 switches give theirs.
constexpr double kTopDistractionThresholdSeconds = 900.0;
constexpr int64_t kManySwitches = 31;
constexpr int64_t kExcellentScore = 80;
constexpr double kStrongAverage = 70.0;

CoachingTip tip(QString title, QString body, QString icon, int64_t priority) {
  CoachingTip t;
  t.id = newId();
  t.title = std::move(title);
  t.body = std::move(body);
  t.icon = std::move(icon);
  t.priority = priority;
  return t;
}

// "9am–11am": two hours from the peak, the end held at 23 but its suffix taken from the
// unclamped end, so a late peak reads "10pm–11pm".
QString peakWindowText(int peak) {
  const int end = peak + 2;
  const int shown = std::min(end, 23);
  // Midnight and noon read 12 rather than 0: a peak of 10 ends at 12, which gives "10am–12pm".
  const int number = shown % 12 == 0 ? 12 : shown % 12;
  return hourText(peak) + QStringLiteral("–") + QString::number(number) +
         (end < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

std::optional<CoachingTip> peakWindowTip(std::optional<int> peak) {
  if (!peak) return std::nullopt;
  const QString window = peakWindowText(*peak);
  return tip(QStringLiteral("Peak Focus: ") + window,
             QStringLiteral("Your data shows ") + window +
                 QStringLiteral(" is your deepest focus window. Block it for your hardest tasks."),
             QStringLiteral("brain.fill"), 1);
}

// The productive hours of the days that are not today's: the stored copy of today gives way
// to the live summary.
template <typename Days>
ProductiveHours pastProductiveHours(const Days& days) {
  // The three-argument makeCoachingTips() adds the live hours of today to this sum, so counting
  // the stored copy here too would count today's sessions twice.
  ProductiveHours hours;
  for (const DailySummary& day : days) {
    if (!calendar::isToday(day.date)) hours.add(productiveHours(day));
  }
  return hours;
}

// Adds up the distracting sessions per app name and picks the largest total. Grouping is by name,
// not bundle identifier, so records of two bundles that share a name count as one app.
std::optional<CoachingTip> topDistractionTip(const DailySummary& today) {
  struct Usage {
    QString name;
    double seconds = 0.0;
    AppCategory category;
  };
  std::vector<Usage> usage;  // in order of first appearance
  QHash<QString, size_t> indexByName;
  for (const AppUsageRecord& record : today.appUsageRecords) {
    if (!isDistracting(record.category)) continue;
    auto found = indexByName.constFind(record.appName);
    // An index, not a pointer: the vector may move its elements when it grows.
    size_t index;
    if (found == indexByName.constEnd()) {
      index = usage.size();
      indexByName.insert(record.appName, index);
      usage.push_back({record.appName, 0.0, record.category});
    } else {
      index = *found;
    }
    usage[index].seconds += record.sessionDuration;
    usage[index].category = record.category;  // the last record's category is the one kept
  }
  const Usage* top = nullptr;
  for (const Usage& candidate : usage) {
    // The strict comparison lets the app that appeared first win a tie, so the result does not
    // depend on the order of the hash.
    if (top == nullptr || candidate.seconds > top->seconds) top = &candidate;
  }
  // Written as a negated "greater than" so that a NaN total gives no tip either.
  if (top == nullptr || !(top->seconds > kTopDistractionThresholdSeconds)) return std::nullopt;

  const QString duration = formatDuration(top->seconds);
  // Entertainment gets advice to cap the time; the other distracting categories get advice to
  // batch their use.
  const QString body =
      top->category == AppCategory::entertainment
          ? QStringLiteral("You spent ") + duration + QStringLiteral(" on ") + top->name +
                QStringLiteral(" today. Try capping it to a scheduled wind-down window to protect your deep work hours.")
          : QStringLiteral("Consider batching ") + top->name +
                QStringLiteral(" to 2–3 designated windows instead of reactive checking.");
  return tip(top->name + QStringLiteral(" — ") + duration + QStringLiteral(" today"), body,
             QStringLiteral("xmark.circle.fill"), 2);
}

}  // namespace

// The suffix turns at 12 and the number wraps there: 0 gives "12am", 12 gives "12pm" and 15 gives
// "3pm".
QString hourText(int hour) {
  const int number = hour % 12 == 0 ? 12 : hour % 12;
  return QString::number(number) + (hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

void ProductiveHours::add(const ProductiveHours& other) {
  for (size_t hour = 0; hour < 24; ++hour) {
    seconds[hour] += other.seconds[hour];
    // An hour counts as collected once either side has a session in it, even if its seconds add up
    // to zero.
    collected[hour] = collected[hour] || other.collected[hour];
  }
}

// Looks only at collected hours, so "no sessions" is told apart from "zero seconds". On a tie the
// earliest hour stays: with 3600 seconds at both 9 and 14, the peak is 9.
std::optional<int> ProductiveHours::peak() const {
  std::optional<int> best;
  for (int hour = 0; hour < 24; ++hour) {
    if (!collected[hour]) continue;
    if (!best || seconds[hour] > seconds[*best]) best = hour;
  }
  return best;
}

ProductiveHours productiveHours(const DailySummary& day) {
  ProductiveHours hours;
  if (!day.hasData()) return hours;
  calendar::HourReader clock;
  for (const AppUsageRecord& record : day.appUsageRecords) {
    if (record.category != AppCategory::productive) continue;
    // A session counts wholly to the hour it started in.
    const int hour = clock.hourOf(record.startTime);
    // An hour outside 0-23 would index past the arrays, so its session is left out.
    if (hour < 0 || hour > 23) continue;
    hours.seconds[static_cast<size_t>(hour)] += record.sessionDuration;
    hours.collected[static_cast<size_t>(hour)] = true;
  }
  return hours;
}

// Counts the given days as they are, today's included, unlike the sum behind the coaching tips.
std::optional<int> peakFocusHour(const std::vector<DailySummary>& days) {
  ProductiveHours hours;
  for (const DailySummary& day : days) hours.add(productiveHours(day));
  return hours.peak();
}

// Runs the rules in turn, each adding at most one tip. The caller's pastHours must leave out
// today, because today's productive hours are added here from the live summary.
std::vector<CoachingTip> makeCoachingTips(const DailySummary& today, const DayList& days,
                                          const ProductiveHours& pastHours) {
  std::vector<CoachingTip> tips;
  const bool anyData =
      today.hasData() || std::any_of(days.begin(), days.end(), [](const DailySummary& d) { return d.hasData(); });
  // Without screen time today or on a stored day there is nothing to advise on, so the list stays
  // empty whatever the scores say.
  if (!anyData) return tips;

  ProductiveHours hours = pastHours;
  hours.add(productiveHours(today));
  if (auto t = peakWindowTip(hours.peak())) tips.push_back(std::move(*t));
  if (auto t = topDistractionTip(today)) tips.push_back(std::move(*t));

  if (today.hasData() && today.contextSwitches >= kManySwitches) {
    tips.push_back(tip(QString::number(today.contextSwitches) + QStringLiteral(" context switches today"),
                       QStringLiteral("Try the 25-min Pomodoro technique — a structured timer reduces "
                                      "reactive app-switching naturally."),
                       QStringLiteral("arrow.left.arrow.right"), 3));
  }

  if (today.focusScore >= kExcellentScore) {
    tips.push_back(tip(QStringLiteral("Excellent focus day!"),
                       QStringLiteral("You hit ") + formatDuration(today.longestFocusStreak) +
                           QStringLiteral(" of uninterrupted deep work. Keep it up tomorrow."),
                       QStringLiteral("star.fill"), 4));
  }

  // The stored days alone: the live summary does not take part in the three-day average.
  std::vector<const DailySummary*> active;
  // Days without data are passed over, so the three averaged below need not be adjacent. As the
  // list runs oldest first, the last entries are the most recent. The pointers refer into `days`,
  // which outlives them.
  for (const DailySummary& day : days) {
    if (day.hasData()) active.push_back(&day);
  }
  if (active.size() >= 3) {
    // Summed as doubles: exact for any real score, and a corrupt stored score cannot overflow.
    double sum = 0.0;
    // The size check above keeps this unsigned subtraction from wrapping. Scores of 70, 70 and 70
    // average exactly 70 and give no tip; 70, 70 and 73 average 71 and do.
    for (size_t i = active.size() - 3; i < active.size(); ++i) sum += static_cast<double>(active[i]->focusScore);
    const double average = sum / 3.0;
    if (average > kStrongAverage) {
      tips.push_back(tip(QStringLiteral("3-day strong streak"),
                         QStringLiteral("Your focus score has averaged ") + QString::number(wholePart(average)) +
                             QStringLiteral(" over the last 3 days. You're building a real habit."),
                         QStringLiteral("flame.fill"), 5));
    }
  }

  // The rules above already run in priority order, 1 to 5. The sort keeps the promised ascending
  // order if one is moved or added, and being stable it leaves equal priorities in the order they
  // were made.
  std::stable_sort(tips.begin(), tips.end(),
                   [](const CoachingTip& a, const CoachingTip& b) { return a.priority < b.priority; });
  return tips;
}

// Sums the past hours afresh from the records of every day that is not today. A caller that asks
// often can keep that sum and use the other form.
std::vector<CoachingTip> makeCoachingTips(const DailySummary& today, const DayList& days) {
  return makeCoachingTips(today, days, pastProductiveHours(days));
}

}  // namespace tamsindor
