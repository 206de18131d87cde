#pragma once
// What a report covers: the report types, the days a range spans, and everything derived from
// the loaded days (totals, halves, the application comparison, the range's tips and the
// summary that every export is built from). Pure functions over plain values; the loading
// itself lives in reports/reports_model.h.
#include <QDate>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/coaching.h"
#include "core/model.h"

namespace tamsindor::reports {

enum class ReportType { weekly, monthly, custom };

inline constexpr std::array<ReportType, 3> kAllReportTypes = {ReportType::weekly, ReportType::monthly,
                                                              ReportType::custom};
// "Weekly", "Monthly", "Custom": the report kind that titles and messages carry.
QString rawValue(ReportType type);
// Exactly the three raw values; none for any other text.
std::optional<ReportType> reportTypeFromRaw(QStringView text);

// The calendar days of a range, each as the instant its day starts.
struct RangeBounds {
  Date first;
  Date last;
  QDate firstDay;  // the local dates of first and last
  QDate lastDay;
  int64_t dayCount = 0;      // days from first to last, both counted
  Date firstHalfEnd;         // first + floor(n / 2) days
  Date rangeMidpoint;        // first + floor((n + 1) / 2) days

  bool contains(QDate day) const { return day >= firstDay && day <= lastDay; }
  bool operator==(const RangeBounds&) const = default;
};

// The days a report of `type` covers at `now`: the last 7 or 30 days up to today, or the days
// from customStart to customEnd, never past today. None when the range is empty (its first day
// after its last, as after the clock was set back) or cannot be formed.
std::optional<RangeBounds> rangeBounds(ReportType type, Date customStart, Date customEnd, Date now);

// "Last 7 days", "Last 30 days", or customStart and customEnd as "MMM d – MMM d".
QString rangeLabel(ReportType type, Date customStart, Date customEnd);

// The loaded range and the values derived from it at load time.
struct LoadedRange {
  // Oldest first, at most one per day; today's entry (when the range holds today) is the data
  // store's live summary, whatever its screen time; every other entry has screen time. The past
  // days are held as the past days hand them out (core/past_days.h), shared, never copied.
  DayList summaries;
  // One entry per day with screen time, in the same order.
  std::vector<FocusScoreHistory> scoreHistory;
  double totalProductive = 0.0;
  int64_t totalSwitches = 0;
  double avgScore = 0.0;
  Date rangeMidpoint = Date::distantPast();
  Date firstHalfEnd = Date::distantPast();
  // The range's tips and insight, worked out with the rest so that drawing stays cheap.
  std::vector<CoachingTip> coachingTips;
};

// Recomputes the totals, the average and the tips of `range` from its summaries and score
// history. `pastHours` holds the productive hours of the loaded days that are not today's.
void computeTotals(LoadedRange& range, const ProductiveHours& pastHours);

// The label of the days actually loaded: `nominal` when none is, the one day's "MMM d" when the
// first and last loaded days are the same instant, else "MMM d – MMM d".
QString dataRangeLabel(const DayList& summaries, const QString& nominal);

// The first tip's body, or the fixed sentence when there is none.
QString topInsight(const std::vector<CoachingTip>& tips);

// Hours per application name; records of applications that share a name add up.
QHash<QString, double> hoursByAppName(const std::vector<AppUsageRecord>& records);

struct AppComparisonRow {
  QString name;
  double thisWeek = 0.0;  // hours in the second half
  double lastWeek = 0.0;  // hours in the first half
};
struct AppComparison {
  std::vector<AppComparisonRow> rows;       // at most five, most used first
  std::vector<AppUsageRecord> firstHalfRecords;
  double barScale = 1.0;                    // at least 1
};
// The five applications used most in the range's second half against their first-half hours.
// The first half is the days before firstHalfEnd, the second those from rangeMidpoint on; the
// middle day of an odd range belongs to neither.
AppComparison appComparison(const LoadedRange& range);

struct ExportSummary {
  WeeklySummary summary;
  std::vector<FocusScoreHistory> scoreHistory;
};
// The summary of the whole loaded range, or of `day` alone. `fallbackWeekStart` dates a
// summary without days.
ExportSummary makeExportSummary(const LoadedRange& range, const DailySummary* day, Date fallbackWeekStart);

// The score parts of a day: from its records and their switches, or from its totals when it
// has no records.
FocusScoreBreakdown scorePartsOf(const DailySummary& day);

// a + b, held at the int64 limits rather than overflowing on corrupt stored counts.
int64_t saturatingAdd(int64_t a, int64_t b);

}  // namespace tamsindor::reports
