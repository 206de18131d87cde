/*
 * Turns an export summary into the texts, numbers, colours and column positions a report page
 * shows, without painting anything. makePDFReport moves the data into a PDFReportView and sets its
 * titles; the view's methods then compute totals, averages and page chunks afresh from its days on
 * each call and cache nothing. The free functions turn those results into cells, tiles and bars,
 * and split widths into columns. Arrays of cells and tiles are matched to columns by index, so
 * their order is part of the contract.
 */
#include "reports/pdf_report.h"

#include <QCalendar>
#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "core/calendar.h"
#include "core/format.h"
#include "core/theme.h"
#include "reports/csv_report.h"

namespace tamsindor::reports {

namespace {

const QString kDash = QStringLiteral("\u2014");
const QString kSeparator = QStringLiteral("  \u00B7  ");

// A fraction of `width` held to 0...width; nothing for a value that is not a number.
double clampedFill(double width, double fraction) {
  // NaN is caught here because std::clamp would pass it through and give a rectangle of NaN width.
  // An infinite fraction is still allowed and clamps to an empty or a full bar.
  if (!std::isfinite(width) || width <= 0 || std::isnan(fraction)) return 0.0;
  return std::clamp(fraction, 0.0, 1.0) * width;
}

}  // namespace

std::optional<AppRow> appRowStats(const std::vector<AppUsageRecord>& records) {
  if (records.empty()) return std::nullopt;
  // The first record's identifier picks the app, and the whole list is passed along with it, so
  // the order of the records decides which app a mixed list is reported for.
  const std::optional<AppTotal> total = appTotalsRow(records.front().bundleIdentifier, records);
  return AppRow{total->appName,
                total->category,
                total->totalSeconds,
                total->sessions,
                total->totalSeconds / static_cast<double>(total->sessions),
                total->deepWorkSessions};
}

std::vector<std::vector<DailySummary>> PDFReportView::dayChunks() const {
  std::vector<std::vector<DailySummary>> chunks;
  const auto& days = summary.days;
  // With 22 days a page, 50 days give chunks of 22, 22 and 6, in the order of the summary.
  for (size_t start = 0; start < days.size(); start += kDaysPerPage) {
    const size_t end = std::min(days.size(), start + kDaysPerPage);
    chunks.emplace_back(days.begin() + static_cast<std::ptrdiff_t>(start), days.begin() + static_cast<std::ptrdiff_t>(end));
  }
  // A range without days still gives one empty chunk, so there is a list for a table page to show
  // its empty message with.
  if (chunks.empty()) chunks.emplace_back();
  return chunks;
}

double PDFReportView::bestStreak() const {
  double best = 0.0;
  for (const DailySummary& day : summary.days) best = std::max(best, day.longestFocusStreak);
  return best;
}

FocusScoreBreakdown PDFReportView::averageBreakdown() const {
  int64_t sums[4] = {0, 0, 0, 0};
  int64_t active = 0;
  RangeScoreParts partsOf(scoreHistory);
  for (const DailySummary& day : summary.days) {
    // Days without data are left out of both the sums and the divisor, so idle days do not pull
    // the average down. If no day is active, a default breakdown is returned and the division is
    // skipped.
    if (!day.hasData()) continue;
    const FocusScoreBreakdown parts = partsOf(day);
    sums[0] += parts.deepWorkScore;
    sums[1] += parts.contextSwitchScore;
    sums[2] += parts.distractionScore;
    sums[3] += parts.streakScore;
    ++active;
  }
  if (active == 0) return {};
  const auto mean = [active](int64_t sum) {
    // The four parts are rounded one by one, so their sum can differ from a rounded average of the
    // totals. Parts of 21 and 24 on two days give 22.5, shown as 23.
    return roundHalfAway(static_cast<double>(sum) / static_cast<double>(active));
  };
  return {mean(sums[0]), mean(sums[1]), mean(sums[2]), mean(sums[3])};
}

std::vector<AppUsageRecord> PDFReportView::allRecords() const {
  std::vector<AppUsageRecord> records;
  size_t count = 0;
  // Counted first so that the vector allocates once; the records then follow in day order.
  for (const DailySummary& day : summary.days) count += day.appUsageRecords.size();
  records.reserve(count);
  for (const DailySummary& day : summary.days) {
    records.insert(records.end(), day.appUsageRecords.begin(), day.appUsageRecords.end());
  }
  return records;
}

std::vector<CategoryRow> PDFReportView::categoryRows() const {
  std::array<double, kAllCategories.size()> sums{};
  for (const DailySummary& day : summary.days) {
    for (const AppUsageRecord& record : day.appUsageRecords) {
      // The enum value is used directly as the index, so the categories must number from 0 without
      // gaps, up to the size of kAllCategories.
      sums[static_cast<size_t>(record.category)] += record.sessionDuration;
    }
  }
  double total = 0.0;
  for (double sum : sums) total += sum;
  std::vector<CategoryRow> rows;
  // Written as a negation so that a NaN total also ends here with no rows. Categories without time
  // are dropped below, so a row in the result has more than zero seconds.
  if (!(total > 0)) return rows;
  for (AppCategory category : kAllCategories) {
    const double seconds = sums[static_cast<size_t>(category)];
    if (seconds > 0) rows.push_back({category, seconds});
  }
  // Longest first. Because the sort is stable, categories with equal time stay in the order of
  // kAllCategories and the report does not change from run to run.
  std::stable_sort(rows.begin(), rows.end(), [](const CategoryRow& a, const CategoryRow& b) { return a.seconds > b.seconds; });
  return rows;
}

std::vector<AppRow> PDFReportView::appRows() const {
  std::vector<AppRow> rows;
  for (const AppTotal& total : rangeAppTotals(summary.days)) {
    // Takes the leading entries as rangeAppTotals delivers them and does not sort again, so that
    // order decides both the ranking and which apps are left out.
    if (rows.size() == static_cast<size_t>(kMaxTopApps)) break;
    rows.push_back({total.appName, total.category, total.totalSeconds, total.sessions,
                    total.totalSeconds / static_cast<double>(std::max<int64_t>(1, total.sessions)),
                    total.deepWorkSessions});
  }
  return rows;
}

PDFReportView makePDFReport(const ExportSummary& exportSummary, ReportType type, const QString& dataRangeLabel,
                            const DailySummary* day) {
  // Copies the summary and hands the temporary to the overload below, so a caller that still needs
  // its data keeps it; that overload empties its argument by moving from it.
  return makePDFReport(ExportSummary(exportSummary), type, dataRangeLabel, day);
}

PDFReportView makePDFReport(ExportSummary&& exportSummary, ReportType type, const QString& dataRangeLabel,
                            const DailySummary* day) {
  PDFReportView report{std::move(exportSummary.summary), std::move(exportSummary.scoreHistory), {}, {}};
  // A given day changes only the title and label, and dataRangeLabel is then ignored. The figures
  // still come from the summary, so the caller must pass one that covers that day.
  if (day != nullptr) {
    report.rangeTitle = QStringLiteral("Daily Focus Report");
    report.rangeLabel = monthDayFormatter().string(day->date);
  } else {
    report.rangeTitle = rawValue(type) + QStringLiteral(" Focus Report");
    report.rangeLabel = dataRangeLabel;
  }
  return report;
}

QString pageHeaderText(const QString& title) { return QStringLiteral("Tamsindor") + kSeparator + title; }

QString pageFooterText(Date now) {
  return QStringLiteral("Generated by Tamsindor") + kSeparator + QStringLiteral("All data processed on-device") +
         kSeparator + isoTimestampFormatter().string(now);
}

QString pageNumberText(int page, int count) {
  return QStringLiteral("Page %1 of %2").arg(page).arg(count);
}

QString sectionTitleText(const QString& title) { return title.toUpper(); }

QString dayCellText(Date date) {
  return shortWeekdayFormatter().string(date) + QLatin1Char(' ') + monthDayFormatter().string(date);
}

std::array<SnapshotTile, 5> snapshotTiles(const PDFReportView& report) {
  // Screen time and distracted time are added up from the days here, while productive time and
  // context switches are read as ready totals. The tiles are drawn from left to right in the order
  // returned.
  double screenTime = 0.0;
  double distracted = 0.0;
  for (const DailySummary& day : report.summary.days) {
    screenTime += day.totalScreenTime;
    distracted += day.distractingTime;
  }
  return {{{formatDuration(report.summary.totalProductiveTime), QStringLiteral("Deep Work"), Theme::green()},
           {formatDuration(screenTime), QStringLiteral("Total Screen Time"), Theme::blue()},
           {QString::number(static_cast<qlonglong>(report.summary.totalContextSwitches)),
            QStringLiteral("Context Switches"), Theme::amber()},
           {formatDuration(distracted), QStringLiteral("Distracted"), Theme::red()},
           {formatDuration(report.bestStreak()), QStringLiteral("Best Streak"), Theme::violet()}}};
}

std::array<BreakdownCard, 4> breakdownCards(const FocusScoreBreakdown& average) {
  // The maxima 30, 25, 25 and 20 add up to 100. They are both the number after the slash and the
  // length of a full bar.
  return {{{QStringLiteral("brain.fill"), QStringLiteral("Deep Work"), Theme::green(), average.deepWorkScore, 30},
           {QStringLiteral("arrow.left.arrow.right"), QStringLiteral("Context Switching"), Theme::teal(),
            average.contextSwitchScore, 25},
           {QStringLiteral("shield.fill"), QStringLiteral("Low Distraction"), Theme::blue(), average.distractionScore, 25},
           {QStringLiteral("flame.fill"), QStringLiteral("Focus Streak"), Theme::violet(), average.streakScore, 20}}};
}

QString breakdownValueText(const BreakdownCard& card) {
  return QStringLiteral("%1/%2").arg(card.value).arg(card.maximum);
}

double componentBarFill(double width, double value, double maximum) {
  return maximum > 0 ? clampedFill(width, value / maximum) : 0.0;
}

ScoreBars scoreBars(const std::vector<FocusScoreHistory>& history) {
  ScoreBars bars;
  const int count = static_cast<int>(history.size());
  // From 13 entries on, the chart turns compact: narrower gaps, smaller corners, no score numbers,
  // and days of the month in place of weekday names.
  bars.compact = count >= 13;
  // Rounds count / 8 up, which keeps the labels to eight at most: 7 entries label each bar, and 30
  // entries label every fourth, indices 0 to 28.
  bars.labelEvery = std::max(1, (count + 7) / 8);
  bars.spacing = bars.compact ? 3.0 : 8.0;
  bars.cornerRadius = bars.compact ? 2.0 : 5.0;
  bars.bars.reserve(history.size());
  for (int i = 0; i < count; ++i) {
    const FocusScoreHistory& entry = history[static_cast<size_t>(i)];
    ScoreBar bar;
    if (!bars.compact) bar.scoreText = QString::number(static_cast<qlonglong>(entry.score));
    // A score of 50 gives 45 points. A score of 3 would give 2.7 and is raised to 4, so a low or
    // zero score still shows a bar. Only the height is clamped; the number and the colour use the
    // score as it is.
    bar.height = std::max(4.0, static_cast<double>(std::clamp<int64_t>(entry.score, 0, 100)) / 100.0 * 90.0);
    bar.color = scoreColor(entry.score);
    if (i % bars.labelEvery != 0) {
      bar.dayLabel = QStringLiteral(" ");
    } else if (bars.compact) {
      bar.dayLabel = QString::number(calendar::localDate(entry.date).day());
    } else {
      bar.dayLabel = shortWeekdayFormatter().string(entry.date);
    }
    bars.bars.push_back(std::move(bar));
  }
  return bars;
}

std::vector<QRectF> scoreBarColumns(const QRectF& area, const ScoreBars& bars) {
  const int count = static_cast<int>(bars.bars.size());
  if (count == 0) return {};
  // Caps the gaps at 40 percent of the width in total, so long ranges keep visible bars. In 702
  // points, 120 bars get gaps of 2.34 instead of 3 and stay about 3.5 wide.
  const double spacing = std::min(bars.spacing, 0.4 * std::max(0.0, area.width()) / count);
  return equalColumns(area, count, spacing);
}

std::array<TableCell, 7> dayRowCells(const DailySummary& day) {
  std::array<TableCell, 7> cells;
  cells[0] = {dayCellText(day.date), Theme::textPrimary()};
  if (!day.hasData()) {
    // The date remains and the other six cells become dashes, so a day without data is not
    // mistaken for one with measured zeros.
    for (size_t i = 1; i < cells.size(); ++i) cells[i] = {kDash, Theme::textTertiary()};
    return cells;
  }
  cells[1] = {QString::number(static_cast<qlonglong>(day.focusScore)), scoreColor(day.focusScore)};
  cells[2] = {formatDuration(day.totalScreenTime), Theme::blue()};
  cells[3] = {formatDuration(day.productiveTime), Theme::green()};
  cells[4] = {QString::number(static_cast<qlonglong>(day.contextSwitches)), Theme::amber()};
  cells[5] = {formatDuration(day.distractingTime), Theme::red()};
  cells[6] = {formatDuration(day.longestFocusStreak), Theme::violet()};
  return cells;
}

int64_t categoryShare(double seconds, double grandTotal) {
  // The divisor is at least 1, which avoids dividing by zero. It also means that a total under one
  // second does not add up to 100: 0.5 of 0.5 gives 50. For longer totals, 900 of 3600 gives 25.
  return roundHalfAway(seconds / std::max(1.0, grandTotal) * 100.0);
}

double categoryBarFill(double width, double seconds, double grandTotal) {
  // Uses the same divisor as categoryShare, so the bar and the percentage beside it agree.
  return clampedFill(width, seconds / std::max(1.0, grandTotal));
}

std::array<TableCell, 7> appRowCells(int position, const AppRow& row) {
  const QColor categoryColor = color(row.category);
  const bool deepWork = row.deepWorkSessions >= 1;
  // position counts from 0 and is shown from 1. The cells follow the column order of the app
  // table.
  return {{{QString::number(position + 1), Theme::textTertiary()},
           {row.name, Theme::textPrimary()},
           {rawValue(row.category), categoryColor},
           {formatDuration(row.total), Theme::textSecondary()},
           {QString::number(static_cast<qlonglong>(row.sessions)), Theme::textSecondary()},
           {formatDuration(row.avgSession), Theme::textSecondary()},
           {deepWork ? QString::number(static_cast<qlonglong>(row.deepWorkSessions)) : kDash,
            deepWork ? Theme::green() : Theme::textTertiary()}}};
}

std::vector<QRectF> equalColumns(const QRectF& area, int count, double spacing) {
  std::vector<QRectF> columns;
  if (count <= 0) return columns;
  // Only the gaps between columns count, one fewer than the columns: 730 points in 5 columns with
  // gaps of 12 gives 136.4 each, and the second starts 148.4 from the left. Gaps wider than the
  // area give zero-width columns instead of negative ones.
  const double width = std::max(0.0, (area.width() - spacing * (count - 1)) / count);
  columns.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    columns.emplace_back(area.left() + i * (width + spacing), area.top(), width, area.height());
  }
  return columns;
}

std::vector<std::pair<double, double>> tableColumns(double left, double width, const std::vector<double>& fixedWidths,
                                                    int flexibleIndex, double spacing) {
  double fixed = 0.0;
  for (size_t i = 0; i < fixedWidths.size(); ++i) {
    // The entry at flexibleIndex is skipped, so its value in fixedWidths has no effect; it only
    // holds the place.
    if (static_cast<int>(i) != flexibleIndex) fixed += fixedWidths[i];
  }
  const double gaps = fixedWidths.empty() ? 0.0 : spacing * static_cast<double>(fixedWidths.size() - 1);
  // When the fixed columns and gaps already exceed the width, the flexible column drops to zero
  // and the others keep their size, so the table then runs past its right edge.
  const double flexible = std::max(0.0, width - fixed - gaps);
  std::vector<std::pair<double, double>> columns;
  double x = left;
  for (size_t i = 0; i < fixedWidths.size(); ++i) {
    const double w = static_cast<int>(i) == flexibleIndex ? flexible : fixedWidths[i];
    columns.emplace_back(x, w);
    x += w + spacing;
  }
  return columns;
}

}  // namespace tamsindor::reports
