// The PDF report's pages without painting: which pages a report gets, the figures and texts of
// the summary, day-by-day and categories pages, and the layout sums that keep a full page above
// its footer.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <ctime>

#include "core/analytics.h"
#include "core/theme.h"
#include "pdf_fixture.h"
#include "reports/pdf_exporter.h"
#include "reports/pdf_pages.h"

using namespace tamsindor;
using namespace tamsindor::reports;
using namespace tamsindor::testing;

namespace {

// Fixture for tests that compare page data and texts without painting. Its helpers build small
// reports by hand where exact seconds matter; other tests take whole ranges from fixtureDays.
class PdfReportTest : public ::testing::Test {
 protected:
  // The expected texts hold local dates and clock times, such as 2025-03-05 14:30:00, so the time
  // zone is pinned before each test. tzset makes the C library read the changed TZ; without the
  // pin the results would depend on the machine.
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  // Local time in March 2025, so it relies on the zone set in SetUp. Tests that need just a day
  // pass noon, which stays clear of midnight when hours shift.
  static Date at(int dayOfMonth, int hour, int minute = 0) {
    return Date::fromQDateTime(QDateTime(QDate(2025, 3, dayOfMonth), QTime(hour, minute), Qt::LocalTime));
  }
  // Each record gets a fresh id and starts at 9:00 on March 3, so records made here overlap in
  // time. That suits tests of sums, counts and order, not tests that depend on one record
  // following another.
  static AppUsageRecord record(const QString& bundle, const QString& name, AppCategory category, double seconds) {
    return {newId(), bundle, name, category, at(3, 9), at(3, 9) + seconds, seconds};
  }
  // A report of one day that sets the records and leaves the day's totals as DailySummary::empty
  // made them. Figures checked through it therefore have to come from the records themselves.
  static PDFReportView reportOf(std::vector<AppUsageRecord> records) {
    DailySummary day = DailySummary::empty(at(3, 12));
    day.appUsageRecords = std::move(records);
    PDFReportView report;
    report.summary.days = {day};
    return report;
  }
};

TEST_F(PdfReportTest, PagesForEveryLengthOfReport) {
  // Rows expected on each day page. {0} means one day page without rows, while an empty list means
  // the sizes are not compared page by page.
  struct Case {
    int days;
    std::vector<size_t> chunkSizes;
  };
  // The sizes sit on both sides of a full page of 22 rows: 22 days fit on one page, 23 spill a
  // single row onto a second, and 45 make 22, 22 and 1. A report with no days still gets its one
  // day page.
  for (const Case& c : std::vector<Case>{{0, {0}}, {1, {1}}, {22, {22}}, {23, {22, 1}}, {30, {22, 8}},
                                         {45, {22, 22, 1}}, {365, {}}}) {
    SCOPED_TRACE(c.days);
    const PDFReportView report = fixtureReport(fixtureDays(QDate(2025, 1, 1), c.days, 2, 5), ReportType::custom);
    const auto pages = PDFExporter::makePages(report);
    // 365 days fill 16 pages of 22, which is 352 rows, and the last 13 need a 17th. With the
    // summary and categories pages that makes 19.
    const size_t dayPages = c.days == 365 ? 17 : c.chunkSizes.size();
    // Stops the test here on a wrong count, because the checks below index pages and chunkSizes by
    // position.
    ASSERT_EQ(pages.size(), dayPages + 2);
    // Runs on across the day pages, so the ids are compared with the report's days as one
    // sequence, not page by page.
    size_t placed = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].number, static_cast<int>(i) + 1);
      EXPECT_EQ(pages[i].count, static_cast<int>(pages.size()));
    }
    EXPECT_EQ(pages.front().kind, PdfPage::Kind::summary);
    EXPECT_EQ(pages.back().kind, PdfPage::Kind::categories);
    EXPECT_EQ(pages.back().stripTitle, QStringLiteral("Categories & Top Applications"));
    for (size_t i = 1; i + 1 < pages.size(); ++i) {
      EXPECT_EQ(pages[i].kind, PdfPage::Kind::days);
      EXPECT_EQ(pages[i].stripTitle, i == 1 ? QStringLiteral("Day-by-Day Performance")
                                            : QStringLiteral("Day-by-Day Performance (cont.)"));
      if (!c.chunkSizes.empty()) {
        EXPECT_EQ(pages[i].days.size(), c.chunkSizes[i - 1]);
      }
      // For the year this is the one check on the size of a page, since its list of sizes is
      // empty.
      EXPECT_LE(pages[i].days.size(), static_cast<size_t>(kDaysPerPage));
      // Days without screen time keep their place, in order.
      for (const DailySummary& day : pages[i].days) EXPECT_EQ(day.id, report.summary.days[placed++].id);
    }
    // The id check above passes for a list cut short at its end; this total catches days that were
    // left out.
    EXPECT_EQ(placed, static_cast<size_t>(c.days));
  }
}

TEST_F(PdfReportTest, ScoreBarsTurnCompactForLongRanges) {
  struct Case {
    int entries;
    bool compact;
    int labelEvery;
  };
  // Bars turn compact between 12 and 13 entries. The label step matches the entry count divided by
  // 8 and rounded up, which leaves at most 8 labels: 30 entries give 4, and 365 give 46, with
  // labels at 0, 46 and so on up to 322.
  for (const Case& c : std::vector<Case>{{1, false, 1}, {8, false, 1}, {9, false, 2}, {12, false, 2},
                                         {13, true, 2}, {30, true, 4}, {365, true, 46}}) {
    SCOPED_TRACE(c.entries);
    std::vector<FocusScoreHistory> history;
    // Steps of 86400 s from noon on March 1 stay on successive calendar days even when the clocks
    // change on March 30, where noon becomes 13:00. The remainder keeps scores within 0 to 100.
    for (int i = 0; i < c.entries; ++i) history.push_back({newId(), at(1, 12) + i * 86400.0, (i * 7) % 101, {}});
    const ScoreBars bars = scoreBars(history);
    EXPECT_EQ(bars.compact, c.compact);
    EXPECT_EQ(bars.labelEvery, c.labelEvery);
    EXPECT_EQ(bars.spacing, c.compact ? 3.0 : 8.0);
    EXPECT_EQ(bars.cornerRadius, c.compact ? 2.0 : 5.0);
    ASSERT_EQ(bars.bars.size(), history.size());
    for (int i = 0; i < c.entries; ++i) {
      const ScoreBar& bar = bars.bars[static_cast<size_t>(i)];
      EXPECT_EQ(bar.scoreText.isEmpty(), c.compact);
      if (i % c.labelEvery != 0) {
        EXPECT_EQ(bar.dayLabel, QStringLiteral(" "));
      } else if (c.compact) {
        // Compact bars are labelled with the day of the month, wide ones with the weekday. The
        // expected day is counted by calendar here and in seconds in the history; the two agree
        // because the history starts at noon.
        EXPECT_EQ(bar.dayLabel, QString::number(QDate(2025, 3, 1).addDays(i).day()));
      } else {
        EXPECT_EQ(bar.dayLabel, shortWeekdayFormatter().string(history[static_cast<size_t>(i)].date));
      }
    }
  }
  // A year of bars across the card: every bar keeps a width, the gaps give way.
  std::vector<FocusScoreHistory> year(365, FocusScoreHistory{newId(), at(1, 12), 50, {}});
  // At the compact spacing of 3, the 364 gaps alone would take 1092 of the 702 points, so the
  // spacing has to shrink for the bars to fit.
  const auto columns = scoreBarColumns(QRectF(0, 0, 702, 120), scoreBars(year));
  ASSERT_EQ(columns.size(), 365u);
  EXPECT_GT(columns[0].width(), 1.0);
  // The small allowance absorbs rounding from adding up hundreds of widths and gaps.
  EXPECT_LE(columns.back().right(), 702.0 + 1e-9);
  // With 30 bars the gaps take 29 * 3 = 87 points and leave 20.5 for each bar, so the spacing
  // stays at its full 3.
  EXPECT_EQ(scoreBarColumns(QRectF(0, 0, 702, 120), scoreBars(std::vector<FocusScoreHistory>(30, year[0])))[1].left() -
                scoreBarColumns(QRectF(0, 0, 702, 120), scoreBars(std::vector<FocusScoreHistory>(30, year[0])))[0].right(),
            3.0);

  // Heights and colours at the edges of the bands.
  const ScoreBars edges = scoreBars({{newId(), at(3, 12), 0, {}},
                                     {newId(), at(4, 12), 50, {}},
                                     {newId(), at(5, 12), 84, {}},
                                     {newId(), at(6, 12), 85, {}},
                                     {newId(), at(7, 12), 100, {}}});
  // A score of 0 still gets a bar 4 high. Otherwise the checked heights follow 90 points for a
  // score of 100, so 50 gives 45.
  EXPECT_EQ(edges.bars[0].height, 4.0);
  EXPECT_EQ(edges.bars[0].color, Theme::red());
  EXPECT_EQ(edges.bars[1].height, 45.0);
  // 84 and 85 lie on either side of the step from teal to green.
  EXPECT_EQ(edges.bars[2].color, Theme::teal());
  EXPECT_EQ(edges.bars[3].color, Theme::green());
  EXPECT_EQ(edges.bars[4].height, 90.0);
  EXPECT_EQ(edges.bars[4].scoreText, QStringLiteral("100"));
}

TEST_F(PdfReportTest, SummaryFiguresCountActiveDaysOnly) {
  PDFReportView report;
  // A report with no days must give zeros here and not divide by a day count of zero.
  EXPECT_EQ(report.averageBreakdown(), FocusScoreBreakdown{});
  EXPECT_EQ(report.bestStreak(), 0.0);

  // A day with records but without screen time is not averaged, though its streak counts.
  DailySummary idle = DailySummary::empty(at(3, 12));
  idle.appUsageRecords = {record(QStringLiteral("a"), QStringLiteral("A"), AppCategory::productive, 3000)};
  idle.longestFocusStreak = 3900;
  // With one active day the average must equal that day's own parts. If the idle day were counted
  // too, its records would shift the result.
  DailySummary active = fixtureDays(QDate(2025, 3, 4), 1).front();
  report.summary.days = {idle, active};
  report.summary.totalProductiveTime = 45;
  report.summary.totalContextSwitches = 7;
  EXPECT_EQ(report.averageBreakdown(),
            focusScoreParts(active.appUsageRecords, contextSwitchEvents(active.appUsageRecords)));
  // The longest streak over all days, here the idle day's 3900 s, which the tile below shows as 1h
  // 05m.
  EXPECT_EQ(report.bestStreak(), 3900.0);

  const auto tiles = snapshotTiles(report);
  EXPECT_EQ(tiles[0].value, QStringLiteral("45s"));
  // The test sets no screen time total on the summary, so this figure has to come from the days,
  // and the idle day adds nothing to it.
  EXPECT_EQ(tiles[1].value, formatDuration(active.totalScreenTime));
  EXPECT_EQ(tiles[2].value, QStringLiteral("7"));
  EXPECT_EQ(tiles[4].value, QStringLiteral("1h 05m"));
  EXPECT_EQ(tiles[4].caption, QStringLiteral("Best Streak"));

  const auto cards = breakdownCards({15, 0, 25, 20});
  EXPECT_EQ(breakdownValueText(cards[0]), QStringLiteral("15/30"));
  // The fill is width * value / maximum: 100 * 15 / 30 = 50. A value above its maximum, 40 of 30,
  // stops at the full width.
  EXPECT_EQ(componentBarFill(100, 15, 30), 50.0);
  EXPECT_EQ(componentBarFill(100, 0, 25), 0.0);
  EXPECT_EQ(componentBarFill(100, 40, 30), 100.0);
}

TEST_F(PdfReportTest, DayRowsShowDashesWithoutScreenTime) {
  DailySummary day = DailySummary::empty(at(4, 12));
  // Score and productive time are set while screen time stays at zero, which shows that the dashes
  // depend on screen time and not on each figure being zero.
  day.focusScore = 80;
  day.productiveTime = 600;
  const auto empty = dayRowCells(day);
  EXPECT_EQ(empty[0].text, QStringLiteral("Tue Mar 4"));
  // Starts at 1 because the date in the first cell is shown even for a day without data.
  for (size_t i = 1; i < empty.size(); ++i) {
    EXPECT_EQ(empty[i].text, QStringLiteral("\u2014"));
    EXPECT_EQ(empty[i].color, Theme::textTertiary());
  }
  day.totalScreenTime = 3900;
  day.distractingTime = 59;
  const auto full = dayRowCells(day);
  EXPECT_EQ(full[1].text, QStringLiteral("80"));
  EXPECT_EQ(full[1].color, Theme::teal());
  EXPECT_EQ(full[2].text, QStringLiteral("1h 05m"));
  EXPECT_EQ(full[5].text, QStringLiteral("59s"));
}

TEST_F(PdfReportTest, CategoryShares) {
  // A single category under a second: divided by one second, not by itself.
  const auto half = reportOf({record(QStringLiteral("a"), QStringLiteral("A"), AppCategory::utilities, 0.5)});
  const auto rows = half.categoryRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].category, AppCategory::utilities);
  // The total is raised to at least one second, so 0.5 s counts as 0.5 / 1, or 50 percent, and
  // fills 100 of 200 points.
  EXPECT_EQ(categoryShare(rows[0].seconds, 0.5), 50);
  EXPECT_EQ(categoryBarFill(200, rows[0].seconds, 0.5), 100.0);
  // One category alone against a real total fills the bar.
  EXPECT_EQ(categoryShare(3600, 3600), 100);
  EXPECT_EQ(categoryBarFill(200, 3600, 3600), 200.0);
  // Halves round away from zero; a sliver keeps a bar under a point.
  EXPECT_EQ(categoryShare(18, 3600), 1);
  EXPECT_EQ(categoryShare(14, 3600), 0);
  EXPECT_LT(categoryBarFill(200, 14, 3600), 1.0);

  // Equal seconds keep the declaration order; durations of 0 give no rows but still app rows.
  const auto tied = reportOf({record(QStringLiteral("u"), QStringLiteral("U"), AppCategory::utilities, 60),
                              record(QStringLiteral("n"), QStringLiteral("N"), AppCategory::neutral, 60),
                              record(QStringLiteral("p"), QStringLiteral("P"), AppCategory::productive, 120)});
  const auto tiedRows = tied.categoryRows();
  ASSERT_EQ(tiedRows.size(), 3u);
  // Most seconds come first. Neutral and utilities tie at 60 s, and neutral precedes utilities
  // although its record was added later.
  EXPECT_EQ(tiedRows[0].category, AppCategory::productive);
  EXPECT_EQ(tiedRows[1].category, AppCategory::neutral);
  EXPECT_EQ(tiedRows[2].category, AppCategory::utilities);
  const auto zero = reportOf({record(QStringLiteral("z"), QStringLiteral("Z"), AppCategory::productive, 0)});
  EXPECT_TRUE(zero.categoryRows().empty());
  ASSERT_EQ(zero.appRows().size(), 1u);
  const auto cells = appRowCells(0, zero.appRows()[0]);
  EXPECT_EQ(cells[3].text, QStringLiteral("0s"));
  // The last cell counts deep work sessions and shows a dash in place of 0.
  EXPECT_EQ(cells[6].text, QStringLiteral("\u2014"));
}

TEST_F(PdfReportTest, TopApplications) {
  std::vector<AppUsageRecord> records;
  // Twelve applications with 100 to 1200 s. The list keeps the ten longest in falling order, so
  // App 11 leads, App 2 with 300 s closes it, and App 0 and App 1 drop out.
  for (int i = 0; i < 12; ++i) {
    records.push_back(record(QStringLiteral("app%1").arg(i), QStringLiteral("App %1").arg(i), AppCategory::neutral,
                             100.0 * (i + 1)));
  }
  const auto rows = reportOf(records).appRows();
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows.front().name, QStringLiteral("App 11"));
  EXPECT_EQ(rows.back().name, QStringLiteral("App 2"));
  // The row index counts from 0 and the rank shown from 1.
  EXPECT_EQ(appRowCells(9, rows.back())[0].text, QStringLiteral("10"));

  // Deep work: productive records of 1200 s or more, whatever the application's first category.
  const auto mixed = appRowStats({record(QStringLiteral("x"), QStringLiteral("X"), AppCategory::distracting, 30),
                                  record(QStringLiteral("x"), QStringLiteral("X"), AppCategory::productive, 1200),
                                  record(QStringLiteral("x"), QStringLiteral("X"), AppCategory::productive, 1199.9),
                                  record(QStringLiteral("x"), QStringLiteral("X"), AppCategory::neutral, 7200)});
  ASSERT_TRUE(mixed.has_value());
  // The category is that of the application's first record, even though the neutral record holds
  // far more time.
  EXPECT_EQ(mixed->category, AppCategory::distracting);
  EXPECT_EQ(mixed->sessions, 4);
  // Of the four sessions one counts: 1199.9 s is just too short, and the 7200 s are neutral, not
  // productive.
  EXPECT_EQ(mixed->deepWorkSessions, 1);
  EXPECT_DOUBLE_EQ(mixed->avgSession, (30 + 1200 + 1199.9 + 7200) / 4);
  const auto cells = appRowCells(0, *mixed);
  EXPECT_EQ(cells[2].text, QStringLiteral("Distracting"));
  EXPECT_EQ(cells[2].color, Theme::red());
  EXPECT_EQ(cells[6].text, QStringLiteral("1"));
  // Without records there is no application to describe, so the result is empty and callers must
  // check it before use.
  EXPECT_FALSE(appRowStats({}).has_value());
}

TEST_F(PdfReportTest, TextsAndTitles) {
  EXPECT_EQ(pageHeaderText(QStringLiteral("Day-by-Day Performance (cont.)")),
            QStringLiteral("Tamsindor  \u00B7  Day-by-Day Performance (cont.)"));
  EXPECT_EQ(pageFooterText(at(5, 14, 30)),
            QStringLiteral("Generated by Tamsindor  \u00B7  All data processed on-device  \u00B7  2025-03-05 14:30:00"));
  EXPECT_EQ(pageNumberText(2, 4), QStringLiteral("Page 2 of 4"));
  EXPECT_EQ(sectionTitleText(QStringLiteral("Average Score Breakdown  \u00B7  per active day")),
            QStringLiteral("AVERAGE SCORE BREAKDOWN  \u00B7  PER ACTIVE DAY"));

  const auto days = fixtureDays(QDate(2025, 3, 10), 7);
  LoadedRange range;
  range.summaries = DayList(days);
  const ExportSummary summary = makeExportSummary(range, nullptr, Date(0));
  // With no single day given, the title follows the report type and the label is taken as passed.
  const PDFReportView weekly = makePDFReport(summary, ReportType::weekly, QStringLiteral("Mar 10 \u2013 Mar 16"), nullptr);
  EXPECT_EQ(weekly.rangeTitle, QStringLiteral("Weekly Focus Report"));
  EXPECT_EQ(weekly.rangeLabel, QStringLiteral("Mar 10 \u2013 Mar 16"));
  EXPECT_EQ(pdfReportFileName(weekly), QStringLiteral("Tamsindor_Report_2025-03-10.pdf"));
  // A given day overrides the weekly type: the title becomes daily and the label is made from that
  // day, here the third from March 10.
  const PDFReportView daily = makePDFReport(summary, ReportType::weekly, {}, &days[2]);
  EXPECT_EQ(daily.rangeTitle, QStringLiteral("Daily Focus Report"));
  EXPECT_EQ(daily.rangeLabel, QStringLiteral("Mar 12"));

  EXPECT_EQ(PDFExporter::errorDescription(PDFExporter::ExportError::renderFailed),
            QStringLiteral("Failed to render the PDF pages."));
  EXPECT_EQ(PDFExporter::errorDescription(PDFExporter::ExportError::writeFailed),
            QStringLiteral("Failed to write the PDF file."));
}

TEST_F(PdfReportTest, LayoutKeepsAFullPageAboveItsFooter) {
  const PdfPageMetrics metrics = pdfPageMetrics();
  EXPECT_GT(metrics.headerStripHeight, 36.0);
  // Keeps more than 24 points clear between the bottom of the day table and the footer.
  EXPECT_LT(metrics.dayTableBottom + 24, metrics.footerTop);
  EXPECT_LT(metrics.footerTop, kPdfLayoutHeight - 20);

  const auto tiles = equalColumns(QRectF(32, 0, 730, 50), 5, 12);
  ASSERT_EQ(tiles.size(), 5u);
  // Five columns have four gaps of 12, so 48 points come off the 730 before the rest is split; the
  // last column then ends at 32 + 730 = 762.
  EXPECT_DOUBLE_EQ(tiles[0].width(), (730 - 48) / 5.0);
  EXPECT_DOUBLE_EQ(tiles[4].right(), 762);
  // The flexible column takes what the others and the gaps leave, never less than nothing.
  const auto columns = tableColumns(46, 702, {100, 50, 80, 0, 70, 80, 70}, 3, 8);
  // Each column is a pair of left edge and width. The fixed widths add up to 450 and the six gaps
  // of 8 to 48, which leaves 204 for column 3.
  EXPECT_DOUBLE_EQ(columns[3].second, 702 - 450 - 48);
  EXPECT_DOUBLE_EQ(columns[6].first + columns[6].second, 46 + 702);
  // Two columns of 80 and two gaps of 8 need 176 of the 100 available, so the flexible column gets
  // 0 and not -76.
  EXPECT_EQ(tableColumns(0, 100, {80, 0, 80}, 1, 8)[1].second, 0.0);
}

}  // namespace
